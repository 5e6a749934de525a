// The confirmation dialog that shows an action's pre-action message before
// it is taken; it queues ConfirmOK or ConfirmCancel with the action's ID.
// Main thread, display open.
#pragma once

#include <cstdint>

// Builds and shows it for the action; nothing while one is shown (the shown
// one keeps its action). A failure to build reports error code 2 and ends
// the program with status 0.
void ShowConfirmationRequestDialog(uint64_t actionID);
void HideConfirmationRequestDialog();
// Has nothing to refresh.
void UpdateConfirmationRequestDialog();
