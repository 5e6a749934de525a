// The message dialogs: any number open at once, one per message ID, in the
// order they were opened; each shows a MessageRequest's title and text with
// an OK ("dismiss") that closes it, and may close by itself when its time is
// up. Dismissing concerns the program alone: nothing is sent or queued.
// Main thread, display open.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"

struct MessageRequest;

// Shows the request in the first open dialog of its ID (new texts in place,
// the time restarted from now or cleared), or in a new dialog. A completion
// message shows "Action "{actionTitle}" has completed." under "Tavrel
// notification:", both translated; any other its Title and Message as they
// came. A failure to build reports error code 2 ("MessageDialog") and ends
// the program with status 0.
void ShowMessageDialog(const MessageRequest& request);
// The same with now as the moment of arrival.
void ShowMessageDialog(const MessageRequest& request, Instant now);
// Closes the first open dialog with the ID; nothing when there is none.
void RemoveMessageDialog(uint64_t messageID);
// Closes every open dialog (a test or fuzz run between its cases).
void RemoveAllMessageDialogs();
// Closes every dialog whose time is up (the timer calls it once a second):
// those closing at or before now.
void RemoveTimedoutMessageDialogs();
void RemoveTimedoutMessageDialogs(Instant now);
