// The action request dialog: the list of pending actions with the buttons
// that take, cancel, detail or snooze them. Its callbacks only queue UI
// commands; the message and command passes call these functions. Main
// thread; the display must be open (InitializationInfo taken).
#pragma once

#include "foundation/time/TimeInterval.h"

// Builds and shows the dialog with the reminder interval, then updates it;
// nothing at all (the interval is not taken either) while it is shown. The
// flag is not read. A failure to build it reports error code 2 to the agent
// and ends the program with status 0.
void ShowActionRequestDialog(bool flag, TimeInterval remindInterval);
bool IsActionRequestDialogShown();
// Destroys the dialog when shown; its selection and state are kept.
void HideActionRequestDialog();
// Refreshes the list and the description from the pending actions; nothing
// unless the dialog is shown and enabled.
void UpdateActionRequestDialog();
// Make the dialog's buttons and lists insensitive, or sensitive again (then
// updated); while the dialog is not shown only the enabled flag changes.
void DisableActionRequestDialog();
void EnableActionRequestDialog();
bool IsActionRequestDialogEnabled();
// Hides the dialog and forgets its rows, selection, snooze rows and flags:
// the dialog as a program that never showed it has it. For tests, between
// cases (the program itself never forgets them).
void ResetActionRequestDialog();
