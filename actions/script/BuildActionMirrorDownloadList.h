// BuildActionMirrorDownloadList: fills an action's download list from its
// script before the action is taken, through one download pre-pass
// (ClientMirrorDownloadActionParser) over the action's parameter table.
// Main thread (the pre-pass substitutes relevance).
#pragma once

#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "foundation/bytes/ConstData.h"

// Does nothing without a parameter table. Otherwise the list is reset and
// filled with the script's download lines, and the script's "parameter"
// lines are added to the table. Throws what the pre-pass throws (the
// ActionSyntaxError family); the list then holds what was added so far.
void BuildActionMirrorDownloadList(DownloadList& list, ConstData script, ActionParameterTable* parameters);
