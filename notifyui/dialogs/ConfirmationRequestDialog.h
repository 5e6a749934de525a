// The confirmation dialog ("Confirmation Required") that shows an action's
// pre-action message before it is taken; its OK and Cancel close it and
// queue ConfirmOK or ConfirmCancel with the action's ID. At most one is
// shown. Main thread, display open.
#pragma once

#include <cstdint>

// Builds and shows it for the action; nothing while one is shown (the shown
// one keeps its action). An action that is not pending shows an empty title
// and text, and its buttons still queue its ID. The message text is 500
// pixels wide, or as wide as the widest fixed sentence shown so far. A
// failure to build reports error code 2 ("ConfirmationDialog") and ends the
// program with status 0.
void ShowConfirmationRequestDialog(uint64_t actionID);
void HideConfirmationRequestDialog();
// Has nothing to refresh.
void UpdateConfirmationRequestDialog();
