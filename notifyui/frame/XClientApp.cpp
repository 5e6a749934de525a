/*
 * Drives the program from one repeating Xt time-out: each tick looks at the pipe, handles messages
 * from the client side, then those from the UI side, and touches dialogs and deadlines only once
 * ClientUIState says it is initialized. OpenClientDisplay reads the international flag of that
 * state to choose the locale handling, so the flag must be settled before it is called. The
 * context, display and hidden window are kept in variables local to this file, filled during
 * set-up and by the first initialized tick, and reset together by CloseClientDisplay. Normal ends
 * go through ExitCleanup, while X and Xt handlers leave by _exit directly.
 */
#include "notifyui/frame/XClientApp.h"

#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/MessageDialog.h"
#include "notifyui/dispatch/ClientMessages.h"
#include "notifyui/dispatch/SendToClient.h"
#include "notifyui/dispatch/UICommands.h"
#include "notifyui/frame/ActionDeadlines.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/pipe/UnixPipe.h"
#include "notifyui/toolkit/ToolkitUtilities.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "uilink/messages/ClientUIErrorMessage.h"

namespace {

constexpr unsigned long cTimerMilliseconds = 1000;
constexpr uint32_t cOneSecond = 1000;
// ExitCleanup's pause: the writer may still be writing the last batch it took.
constexpr uint32_t cExitSettleMilliseconds = 2000;
// SendErrorToClient's wait for the writer, in one-second looks.
constexpr int cErrorWaitSeconds = 300;
// An exit status keeps only its low 8 bits, so a parent process sees -1 as 255.
constexpr int cNoDisplayStatus = -1;
constexpr int cXErrorStatus = -1;

XtAppContext appContext = nullptr;
Display* display = nullptr;
Widget hiddenWindow = nullptr;
// True until the first initialized tick has made the hidden window; CloseClientDisplay sets it
// again so that a reopened display gets a new one.
bool hiddenWindowPending = true;
XtErrorMsgHandler defaultWarningMsgHandler = nullptr;

// A state without a pipe counts as not killed, so the callers go on running rather than ending the
// program.
bool PipeKilled() {
    UnixPipe* pipe = ClientUIState::The().clientPipe;
    return pipe && pipe->Killed();
}

// Inside an X or Xt handler no further X call is allowed (the I/O error
// handler would recurse or hang): the process ends at once.
[[noreturn]] void ExitFromHandler(int status) { ::_exit(status); }

int X_ErrorHandler(Display*, XErrorEvent*) { ExitFromHandler(cXErrorStatus); }
// Xlib calls this when the connection to the server is lost, which counts as an ordinary end (0),
// unlike a protocol error (-1).
int X_IOErrorHandler(Display*) { ExitFromHandler(0); }
// Xt declares its error handler type as not returning.
__attribute__((noreturn)) void Xt_ErrorHandler(String) { ExitFromHandler(cXErrorStatus); }

void WarningMsgHandler(String name, String type, String className, String defaultText, String* parameters,
                       Cardinal* count) {
    // A missing font ends the program, though Xt reports it only as a warning. With a className of
    // "X" the reported text is "noFont (X)". Any other warning falls through to the handler that
    // was installed before.
    if (name && std::strcmp(name, "noFont") == 0) {
        std::string text(name);
        if (className) text += std::string(" (") + className + ")";
        try {
            SendErrorToClient(ClientUIErrorMessage(ClientUIErrorMessage::cFontError, text));
        } catch (...) {
            // The report could not be made; the program ends all the same.
        }
        // SendErrorToClient returns when the queue is empty, which can be before the last batch is
        // written; _exit at once could cut the report off.
        MilliSecondSleep(cExitSettleMilliseconds);
        ExitFromHandler(0);
    }
    if (defaultWarningMsgHandler) defaultWarningMsgHandler(name, type, className, defaultText, parameters, count);
}

void OverrideWarningMsgHandler(XtAppContext context) {
    defaultWarningMsgHandler = XtAppSetWarningMsgHandler(context, WarningMsgHandler);
}

// When the toolkit could not set the user's locale, the translations chosen
// for it would be shown in the wrong encoding: English is shown instead.
void CheckLocaleTaken() {
    ClientUIState& state = ClientUIState::The();
    if (!state.international) return;
    // A null locale argument only asks for the current name and changes nothing. "C" and "POSIX"
    // mean that no user locale is in force.
    const char* name = std::setlocale(LC_CTYPE, nullptr);
    if (name && name[0] && std::strcmp(name, "C") != 0 && std::strcmp(name, "POSIX") != 0) return;
    state.international = false;
    state.DropTranslations();
}

void ArmTimer() { XtAppAddTimeOut(appContext, cTimerMilliseconds, TimerProc, nullptr); }

}  // namespace

// Initialization is tested before the pipe, so if one pass both initializes the state and is
// followed by a kill, this still returns and the next timer tick ends the program. The sleep comes
// before the pass, so even a message already waiting is taken a second later.
void WaitForInitialization() {
    ClientUIState& state = ClientUIState::The();
    while (!state.initialized) {
        if (PipeKilled()) ExitCleanup(0);
        MilliSecondSleep(cOneSecond);
        ProcessMessagesFromClient();
    }
}

bool OpenClientDisplay(int argc, char** argv) {
    XSetErrorHandler(X_ErrorHandler);
    XSetIOErrorHandler(X_IOErrorHandler);
    // Three nulls install Xt's default language procedure, which sets the locale while the display
    // is being opened. It therefore has to be installed before XtOpenDisplay, and CheckLocaleTaken
    // can judge the result only afterwards.
    if (ClientUIState::The().international) XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    appContext = XtCreateApplicationContext();
    OverrideWarningMsgHandler(appContext);
    // XtOpenDisplay takes the options it recognizes out of argv and lowers the count, so it gets a
    // copy of argc to write to.
    int count = argc;
    display = XtOpenDisplay(appContext, nullptr, nullptr, "XZIVClientUI", nullptr, 0, &count, argv);
    if (!display) return false;
    CheckLocaleTaken();
    XtAppSetErrorHandler(appContext, Xt_ErrorHandler);
    static XtActionsRec actions[] = {
        {const_cast<String>("SystemMenuClose"), SystemMenuClose},
        {const_cast<String>("Nothing"), nullptr},
    };
    XtAppAddActions(appContext, actions, XtNumber(actions));
    ArmTimer();
    return true;
}

int InitXApp(int argc, char** argv) {
    if (!OpenClientDisplay(argc, argv)) ExitCleanup(cNoDisplayStatus);
    XtAppMainLoop(appContext);
    return 0;
}

void CloseClientDisplay() {
    if (appContext) XtDestroyApplicationContext(appContext);
    appContext = nullptr;
    display = nullptr;
    hiddenWindow = nullptr;
    hiddenWindowPending = true;
}

Display* ClientDisplay() { return display; }
XtAppContext ClientAppContext() { return appContext; }
Widget HiddenWindow() { return hiddenWindow; }

// An Xt time-out fires once, so the tick arms the next one as its last step. The period is thus
// the work plus 1000 ms, and a slow tick delays the next one instead of piling up behind it.
void TimerProc(XtPointer, XtIntervalId*) {
    if (PipeKilled()) ExitCleanup(0);
    ProcessMessagesFromClient();
    ProcessMessagesFromUI();
    ClientUIState& state = ClientUIState::The();
    if (state.initialized) {
        if (hiddenWindowPending) {
            // Cleared before the call, so the creation is tried once and not on every tick.
            hiddenWindowPending = false;
            CreateHiddenWindow();
        }
        if (state.postponedTo < Instant::Now() && !state.actions.empty()) {
            ShowActionRequestDialog(false, state.remindInterval);
        }
        RemoveTimedoutMessageDialogs();
        CheckActionDeadlines();
    }
    ArmTimer();
}

void CreateHiddenWindow() {
    // Xt refuses to realize a shell of zero width or height, so a size is given although the
    // window is never mapped.
    Arg resources[3];
    XtSetArg(resources[0], XtNwidth, 32);
    XtSetArg(resources[1], XtNheight, 32);
    XtSetArg(resources[2], XtNmappedWhenManaged, False);
    hiddenWindow = XtAppCreateShell("ZIVClientUIHiddenWindow", nullptr, applicationShellWidgetClass, display,
                                    resources, 3);
    XtRealizeWidget(hiddenWindow);
    // ClientMessage events have no mask bit: they are selected by NoEventMask together with True
    // for nonmaskable events. XtListHead puts this handler ahead of those already on the shell.
    XtInsertEventHandler(hiddenWindow, NoEventMask, True, HiddenWindowEventHandler, nullptr, XtListHead);
}

void HiddenWindowEventHandler(Widget, XtPointer, XEvent* event, Boolean*) {
    if (!event || event->type != ClientMessage) return;
    // The data is 20 raw bytes with no terminator promised, so exactly four are compared; "openXY"
    // matches as well.
    if (std::memcmp(event->xclient.data.b, "open", 4) != 0) return;
    QueueCommand(UICommandType::OpenRequestDialog, 0, 0, 0);
}

// Blocks the calling thread, so no timer tick runs meanwhile. The queue is looked at before each
// sleep: if the writer takes everything during the first second, the wait ends after one sleep.
void SendErrorToClient(const ClientUIErrorMessage& error) {
    SendToClient(error);
    SendToClient(error);
    ClientUIState& state = ClientUIState::The();
    // A killed link is never drained: nothing is left to wait for.
    for (int look = 0; look < cErrorWaitSeconds && !state.writeQ.IsEmpty() && !PipeKilled(); ++look) {
        MilliSecondSleep(cOneSecond);
    }
}

void ExitCleanup(int status) {
    // The context is null when the program ends before the display set-up, as from
    // WaitForInitialization. Otherwise its windows go away before the pause, not after it.
    if (appContext) XtDestroyApplicationContext(appContext);
    MilliSecondSleep(cExitSettleMilliseconds);
    ::_exit(status);
}
