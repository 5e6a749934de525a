// The pass over the UI commands the dialogs queued, and the messages it
// sends: ActionTaken, RemindTime and RemindInterval. Main thread.
#pragma once

#include <cstddef>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class ActionRequest;

// One pass, oldest command first; a command that throws is dropped and the
// pass goes on.
void ProcessMessagesFromUI();

// Sends ActionTaken for the pending action at index, removes it and updates
// the request dialog.
void SendActionTaken(size_t index, bool cancel);
// Sends ActionTaken for every pending action in list order, empties the
// list, updates and enables the request dialog.
void TakeAllPendingActions();
// Shows the confirmation for an action with a pre-action message; false
// without one.
bool ShowConfirmationIfRequired(const ActionRequest& action);
// Postpones the request dialog to the moment and tells the agent (as a civil
// time in UTC).
void SendRemindTime(Instant moment);
void SendRemindInterval(TimeInterval interval);
