// The pieces every dialog of the notification program is built from: the
// pending action it shows, its top-level application shell and form,
// managed Athena children that follow the program's international setting,
// the sizes the form layout is worked out from, the finish that realizes,
// centres and announces the close protocol, and the report of a dialog that
// could not be built. Main thread, display open.
#pragma once

#include <cstdint>
#include <vector>

#include <X11/Intrinsic.h>

#include "notifyui/commands/UICommand.h"

class ActionRequest;

// The first pending action with the ID; null when none has it.
const ActionRequest* FindPendingAction(uint64_t actionID);

// An application shell of no name and no class on the program's display,
// with the title (local encoding) and "international".
Widget CreateDialogShell(const char* title);
// The shell's only child, a form without resources.
Widget CreateDialogForm(Widget shell);
// One creation resource: a number (or enumeration), a text, a widget.
Arg ResourceValue(const char* name, XtArgVal value);
Arg ResourceText(const char* name, const char* text);
Arg ResourceWidget(const char* name, Widget widget);
// A managed child made with the resources and "international".
Widget CreateDialogChild(const char* name, WidgetClass widgetClass, Widget parent, std::vector<Arg> resources);

// The widget's "width" and "borderWidth" (Dimension resources).
int WidgetWidth(Widget widget);
int WidgetBorderWidth(Widget widget);
// Sets the form constraint "horizDistance".
void SetHorizontalDistance(Widget widget, int distance);

// The vertical scrollbar of a realized text widget; null when it has none.
// The text widget is no composite, so its scrollbar is found through the
// windows below its own.
Widget VerticalScrollbarOf(Widget text);

// Centres the realized shell on the screen and makes WM_DELETE_WINDOW its
// window's only WM protocol. For a dialog whose sizes change once realized.
void PlaceDialogShell(Widget shell);

// Realizes the shell, places it (above) and, when text is given and has a
// vertical scrollbar, lets buttons 1 and 3 drag it.
void FinishDialogShell(Widget shell, Widget text);

// Queues the command {type, action ID} from a button's callback. No
// exception may cross the toolkit: a command that cannot be queued (out of
// memory) is dropped, and the dialog is closed all the same.
void QueueDialogCommand(UICommandType type, uint64_t actionID);

// Tells the agent (twice, error code 2, the dialog's name as the debug
// text) that the dialog could not be built, then ends the program with 0.
[[noreturn]] void ReportDialogFailure(const char* dialogName);
