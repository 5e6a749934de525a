// The details dialog of one pending action. Its close queues DetailsClosed.
// Main thread, display open.
#pragma once

#include <cstdint>

// Builds and shows it for the action; nothing while one is shown (also for
// another action). A failure to build reports error code 2 and ends the
// program with status 0.
void ShowActionDetailsDialog(uint64_t actionID);
void HideActionDetailsDialog();
// Has nothing to refresh.
void UpdateActionDetailsDialog();
