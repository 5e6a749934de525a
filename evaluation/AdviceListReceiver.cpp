#include "evaluation/AdviceListReceiver.h"

InspectorContext* AdviceListReceiver::context = nullptr;
