#include "actions/items/ActionData.h"

ActionData::ActionData() = default;

ActionData::~ActionData() = default;
