// The message dialogs: one per message ID, each closing by itself when its
// time is up. Main thread, display open.
#pragma once

#include <cstdint>

struct MessageRequest;

// Shows the request in the open dialog of its ID, or in a new one. A failure
// to build reports error code 2 and ends the program with status 0.
void ShowMessageDialog(const MessageRequest& request);
// Closes the first open dialog with the ID; nothing when there is none.
void RemoveMessageDialog(uint64_t messageID);
// Closes every dialog whose time is up (the timer calls it once a second).
void RemoveTimedoutMessageDialogs();
