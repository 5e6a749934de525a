// DialogDriver: drives the notification program's real dialogs inside the
// test process. It starts an Xvfb server of its own, opens the program's
// display on it (OpenClientDisplay, with the program's state in force),
// and ends both when it goes, after the dialogs are gone. Widgets are found
// by name (XtNameToWidget paths below a shell, "form.takeActions"), shells
// by their title among the display's top-level windows; buttons are
// "pressed" by calling their callbacks (XtCallCallbacks), list rows chosen
// as the Athena list reports them, and Xt actions run by name. Resources
// are read back with XtGetValues. A builder failure is forced through
// DialogBuildFaultScope (notifyui/dialogs/DialogBuildFault.h) in a child
// that runs as the program would (FailingBuilder). One test thread, the
// program's main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>

#include "notifyui/commands/UICommand.h"
#include "XvfbServer.h"

class DialogDriver {
public:
    // Check Ready() before use: false when Xvfb or the display failed.
    DialogDriver();
    // Hides the dialogs, forgets the request dialog's state and closes the
    // display before the server ends.
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Ready() const { return m_ready; }
    // Runs reset before the display closes (after the dialogs the driver
    // knows are hidden): a test forgets the widgets of a dialog it showed.
    void OnClose(std::function<void()> reset) { m_resets.push_back(std::move(reset)); }
    const std::string& DisplayName() const { return m_server.Name(); }

    // The realized top-level shells of the display (the program's own
    // windows as the server lists them), and the first whose "title" is
    // title; null when there is none.
    std::vector<Widget> Shells() const;
    Widget ShellTitled(const std::string& title) const;
    // The widget at the path below root (XtNameToWidget); null when none.
    static Widget Find(Widget root, const std::string& path);
    // The first list widget below parent (the dialogs' lists have an empty name).
    static Widget ListIn(Widget parent);

    // Calls the widget's "callback" callbacks with no call data, as a click does.
    static void Press(Widget button);
    // Highlights the row of the Athena list and calls its callbacks with the
    // list's return structure for it, as a click on the row does.
    static void ChooseRow(Widget list, int row);
    // Runs the Xt action by name on the widget with a button release event.
    static void RunAction(Widget widget, const std::string& action);

    // A resource of the widget of type T.
    template <typename T>
    static T Resource(Widget widget, const char* name) {
        T value{};
        Arg arg[1];
        XtSetArg(arg[0], const_cast<String>(name), &value);
        XtGetValues(widget, arg, 1);
        return value;
    }
    static std::string Label(Widget widget);
    static std::string TextString(Widget text);  // an asciiText's "string"
    static bool Sensitive(Widget widget);        // the "sensitive" resource
    static bool MappedWhenManaged(Widget widget);
    static Dimension Width(Widget widget);
    static Dimension BorderWidth(Widget widget);
    static Position X(Widget widget);            // relative to its parent
    static Position HorizDistance(Widget widget);
    static std::vector<std::string> Rows(Widget list);
    // The highlighted row of the list, -1 for none.
    static int Highlighted(Widget list);

    // Queues the agent document "<ClientToUI>body</ClientToUI>" on the
    // program's read queue, as the pipe thread does with a frame it read.
    static void Post(const std::string& body);
    // Takes every queued UI command, in order.
    static std::vector<UICommand> TakeCommands();
    // Handles X events until done() holds or 10 s have passed; false then.
    // Works on the program's open display, whoever opened it.
    static bool Dispatch(const std::function<bool()>& done);
    // Handles the X events that are waiting (after a flush and a round trip).
    static void Settle();

    // What a program whose builder failed left behind: its exit status and
    // the documents it sent to the agent, in order.
    struct FailedBuild {
        int status = -1;
        std::vector<std::string> documents;
    };
    // In a child of its own, on a server of its own (no display may be open
    // in the test process then): opens the display, links the write queue to
    // a real pipe, forces a fault for dialogName and calls show, which must
    // end the program.
    static FailedBuild FailingBuilder(const std::string& dialogName, const std::function<void()>& show);

private:
    std::vector<std::function<void()>> m_resets;
    XvfbServer m_server;
    std::string m_display;
    bool m_ready = false;
};
