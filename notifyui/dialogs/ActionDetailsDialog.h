// The details dialog of one pending action ("Action Script Preview"): its
// script preview and an OK that closes it and queues DetailsClosed. At most
// one is shown. Main thread, display open.
#pragma once

#include <cstdint>

// Builds and shows it for the action; nothing while one is shown (also for
// another action). An action that is not pending shows an empty text. A
// failure to build reports error code 2 ("ActionDetailsDialog") and ends the
// program with status 0.
void ShowActionDetailsDialog(uint64_t actionID);
void HideActionDetailsDialog();
// Has nothing to refresh.
void UpdateActionDetailsDialog();
