// The notice that the quiet window has begun; its OK queues
// QuietNoticeClosed. Main thread, display open.
#pragma once

class Instant;

// Builds the notice for the window from start to end; nothing while shown.
// A failure to build reports error code 2 and ends the program with status 0.
void ShowQuietModeDialog(const Instant& start, const Instant& end);
// Destroys the notice when shown.
void RemoveQuietModeDialog();
