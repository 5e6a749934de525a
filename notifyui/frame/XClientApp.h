// The notification program's frame around the X event loop: the wait for
// InitializationInfo, the X and Xt set-up, the one-second timer that runs
// both passes, the hidden window through which another program asks for the
// request dialog, the error handlers and every way the program ends. All on
// the main thread; the X connection and every widget belong to it.
#pragma once

#include <X11/Intrinsic.h>

class ClientUIErrorMessage;

// Returns once InitializationInfo has been taken, one pass a second; ends
// the program with 0 when the pipe is killed first.
void WaitForInitialization();
// OpenClientDisplay, then the Xt event loop, which never returns; no display:
// the program ends with -1.
int InitXApp(int argc, char** argv);
// The X and Xt set-up up to the timer: error handlers, language procedure,
// application context, display (class "XZIVClientUI"), the locale check,
// the actions and the first time-out. False when the display cannot be
// opened.
bool OpenClientDisplay(int argc, char** argv);
// For tests: destroys the application context (closing the display) and
// forgets it.
void CloseClientDisplay();
Display* ClientDisplay();
XtAppContext ClientAppContext();

// The timer's work: ends the program when the pipe is killed, runs both
// passes and, once initialized, makes the hidden window, re-shows the
// request dialog after a snooze, closes timed-out messages and enforces the
// deadlines; then it is armed again for 1000 ms.
void TimerProc(XtPointer clientData, XtIntervalId* id);
// The shell "ZIVClientUIHiddenWindow", realized and never mapped; a
// ClientMessage whose data begins with "open" queues OpenRequestDialog.
void CreateHiddenWindow();
Widget HiddenWindow();
void HiddenWindowEventHandler(Widget widget, XtPointer clientData, XEvent* event, Boolean* dispatch);

// Queues the error twice for the agent and waits (at most 300 s, and not
// once the link is killed) until the writer has taken it.
void SendErrorToClient(const ClientUIErrorMessage& error);
// Destroys the application context, waits 2 s for the writer and ends the
// process with the status; no static destructor runs under the pipe threads.
[[noreturn]] void ExitCleanup(int status);
