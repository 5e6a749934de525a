// The notice "Not Currently Available" that the daily quiet window has
// begun, with its start and end; its OK closes it and queues
// QuietNoticeClosed. At most one is shown. Main thread, display open.
#pragma once

class Instant;

// Builds the notice for the window from start to end; nothing while shown
// (it keeps the first window's times). A failure to build reports error
// code 2 ("QuietModeDialog") and ends the program with status 0.
void ShowQuietModeDialog(const Instant& start, const Instant& end);
// Destroys the notice when shown.
void RemoveQuietModeDialog();
