#include "notifyui/dialogs/DialogParts.h"

#include <new>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Scrollbar.h>
#include <X11/Xaw/Simple.h>

#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "notifyui/toolkit/ToolkitUtilities.h"
#include "uilink/messages/ClientUIErrorMessage.h"

namespace {

int DimensionResource(Widget widget, const char* name) {
    Dimension value = 0;
    Arg arg[1];
    XtSetArg(arg[0], const_cast<String>(name), &value);
    XtGetValues(widget, arg, 1);
    return value;
}

}  // namespace

const ActionRequest* FindPendingAction(uint64_t actionID) {
    for (const ActionRequest& action : ClientUIState::The().actions) {
        if (action.m_id == actionID) return &action;
    }
    return nullptr;
}

Arg ResourceValue(const char* name, XtArgVal value) {
    Arg arg;
    XtSetArg(arg, const_cast<String>(name), value);
    return arg;
}

Arg ResourceText(const char* name, const char* text) {
    return ResourceValue(name, reinterpret_cast<XtArgVal>(text));
}

Arg ResourceWidget(const char* name, Widget widget) {
    return ResourceValue(name, reinterpret_cast<XtArgVal>(widget));
}

Widget CreateDialogShell(const char* title) {
    Arg resources[] = {ResourceText(XtNtitle, title),
                       ResourceValue(XtNinternational, ClientUIState::The().international)};
    return XtAppCreateShell(nullptr, nullptr, applicationShellWidgetClass, ClientDisplay(), resources, 2);
}

Widget CreateDialogForm(Widget shell) { return XtCreateManagedWidget("form", formWidgetClass, shell, nullptr, 0); }

Widget CreateDialogChild(const char* name, WidgetClass widgetClass, Widget parent, std::vector<Arg> resources) {
    resources.push_back(ResourceValue(XtNinternational, ClientUIState::The().international));
    return XtCreateManagedWidget(name, widgetClass, parent, resources.data(),
                                 static_cast<Cardinal>(resources.size()));
}

int WidgetWidth(Widget widget) { return DimensionResource(widget, XtNwidth); }

int WidgetBorderWidth(Widget widget) { return DimensionResource(widget, XtNborderWidth); }

void SetHorizontalDistance(Widget widget, int distance) {
    Arg arg[] = {ResourceValue(XtNhorizDistance, distance)};
    XtSetValues(widget, arg, 1);
}

void PlaceDialogShell(Widget shell) {
    CenterDialogOnDisplay(shell);
    Display* display = XtDisplay(shell);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, XtWindow(shell), &deleteWindow, 1);
}

void FinishDialogShell(Widget shell, Widget text) {
    XtRealizeWidget(shell);
    PlaceDialogShell(shell);
    if (!text) return;
    if (Widget scrollbar = VerticalScrollbarOf(text)) OverrideScrollbarTranslations(scrollbar);
}

Widget VerticalScrollbarOf(Widget text) {
    Display* display = XtDisplay(text);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XtIsRealized(text) || !XQueryTree(display, XtWindow(text), &root, &parent, &children, &count)) return nullptr;
    Widget found = nullptr;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Widget child = XtWindowToWidget(display, children[i]);
        if (child && XtClass(child) == scrollbarWidgetClass && XtParent(child) == text) found = child;
    }
    if (children) XFree(children);
    return found;
}

void QueueDialogCommand(UICommandType type, uint64_t actionID) {
    try {
        QueueCommand(type, actionID, 0, 0);
    } catch (const std::bad_alloc&) {
        // Dropped: the dialog is closed all the same.
    }
}

void ReportDialogFailure(const char* dialogName) {
    try {
        SendErrorToClient(ClientUIErrorMessage(ClientUIErrorMessage::cDialogError, dialogName));
    } catch (...) {
        // The report could not be made; the program ends all the same.
    }
    ExitCleanup(0);
}
