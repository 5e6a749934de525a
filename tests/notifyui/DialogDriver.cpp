#include "DialogDriver.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Text.h>

#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/ActionDetailsDialog.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/dialogs/ConfirmationRequestDialog.h"
#include "notifyui/dialogs/QuietModeDialog.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "notifyui/pipe/UnixPipe.h"
#include "support/TestSupport.h"
#include "uilink/UIMessage.h"

namespace {

// The descendants of widget, depth first, the widget itself first.
void Walk(Widget widget, const std::function<bool(Widget)>& visit) {
    if (!widget || visit(widget)) return;
    if (!XtIsComposite(widget)) return;
    WidgetList children = nullptr;
    Cardinal count = 0;
    Arg args[2];
    XtSetArg(args[0], XtNchildren, &children);
    XtSetArg(args[1], XtNnumChildren, &count);
    XtGetValues(widget, args, 2);
    for (Cardinal i = 0; i < count; ++i) Walk(children[i], visit);
}

}  // namespace

DialogDriver::DialogDriver() {
    if (m_server.Name().empty()) return;
    m_display = m_server.Name();
    char program[] = "ZIVClientUI";
    char option[] = "-display";
    char* argv[] = {program, option, m_display.data(), nullptr};
    m_ready = OpenClientDisplay(3, argv);
}

DialogDriver::~DialogDriver() {
    if (!m_ready) return;
    for (const auto& reset : m_resets) reset();
    ResetActionRequestDialog();
    HideActionDetailsDialog();
    HideConfirmationRequestDialog();
    RemoveQuietModeDialog();
    CloseClientDisplay();
}

std::vector<Widget> DialogDriver::Shells() const {
    std::vector<Widget> shells;
    Display* display = ClientDisplay();
    if (!display) return shells;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shells;
    for (unsigned int i = 0; i < count; ++i) {
        Widget widget = XtWindowToWidget(display, children[i]);
        if (widget && XtIsShell(widget) && !XtParent(widget)) shells.push_back(widget);
    }
    if (children) XFree(children);
    return shells;
}

Widget DialogDriver::ShellTitled(const std::string& title) const {
    for (Widget shell : Shells()) {
        const char* text = Resource<char*>(shell, XtNtitle);
        if (text && title == text) return shell;
    }
    return nullptr;
}

Widget DialogDriver::Find(Widget root, const std::string& path) {
    if (!root) return nullptr;
    return XtNameToWidget(root, path.c_str());
}

Widget DialogDriver::ListIn(Widget parent) {
    Widget found = nullptr;
    Walk(parent, [&](Widget widget) {
        if (XtClass(widget) != listWidgetClass) return false;
        found = widget;
        return true;
    });
    return found;
}

void DialogDriver::Press(Widget button) { XtCallCallbacks(button, XtNcallback, nullptr); }

void DialogDriver::ChooseRow(Widget list, int row) {
    XawListHighlight(list, row);
    XawListReturnStruct chosen{};
    chosen.list_index = row;
    const std::vector<std::string> rows = Rows(list);
    std::string text = row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : "";
    chosen.string = text.data();
    XtCallCallbacks(list, XtNcallback, &chosen);
}

void DialogDriver::RunAction(Widget widget, const std::string& action) {
    XEvent event{};
    event.xbutton.type = ButtonRelease;
    event.xbutton.display = XtDisplay(widget);
    event.xbutton.window = XtWindow(widget);
    event.xbutton.button = Button1;
    XtCallActionProc(widget, action.c_str(), &event, nullptr, 0);
}

std::string DialogDriver::Label(Widget widget) {
    const char* text = Resource<char*>(widget, XtNlabel);
    return text ? text : "";
}

std::string DialogDriver::TextString(Widget text) {
    const char* value = Resource<char*>(text, XtNstring);
    return value ? value : "";
}

bool DialogDriver::Sensitive(Widget widget) { return Resource<Boolean>(widget, XtNsensitive); }
bool DialogDriver::MappedWhenManaged(Widget widget) { return Resource<Boolean>(widget, XtNmappedWhenManaged); }
Dimension DialogDriver::Width(Widget widget) { return Resource<Dimension>(widget, XtNwidth); }
Dimension DialogDriver::BorderWidth(Widget widget) { return Resource<Dimension>(widget, XtNborderWidth); }
Position DialogDriver::X(Widget widget) { return Resource<Position>(widget, XtNx); }
Position DialogDriver::HorizDistance(Widget widget) { return Resource<int>(widget, XtNhorizDistance); }

std::vector<std::string> DialogDriver::Rows(Widget list) {
    std::vector<std::string> rows;
    String* strings = Resource<String*>(list, XtNlist);
    const int count = Resource<int>(list, XtNnumberStrings);
    for (int i = 0; strings && i < count; ++i) rows.emplace_back(strings[i] ? strings[i] : "");
    return rows;
}

int DialogDriver::Highlighted(Widget list) {
    XawListReturnStruct* current = XawListShowCurrent(list);
    if (!current) return -1;
    const int index = current->list_index;
    XtFree(reinterpret_cast<char*>(current));
    return index;
}

void DialogDriver::Post(const std::string& body) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ClientToUI>" + body + "</ClientToUI>";
    UTF8::Unit* owned = new UTF8::Unit[text.size() + 1];
    std::copy(text.begin(), text.end(), owned);
    owned[text.size()] = 0;
    UIMessage message(0, AutoUString<UTF8>(owned, owned + text.size()));
    ClientUIState::The().readQ.WriteMessage(message);
}

std::vector<UICommand> DialogDriver::TakeCommands() {
    UICommandQueue::Commands commands;
    ClientUIState::The().uiCommandQ.ReadMessages(commands);
    std::vector<UICommand> taken;
    for (const auto& command : commands) taken.push_back(*command);
    return taken;
}

bool DialogDriver::Dispatch(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (XtAppPending(ClientAppContext()) & XtIMXEvent) {
            XtAppProcessEvent(ClientAppContext(), XtIMXEvent);
            continue;
        }
        XFlush(ClientDisplay());
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(ClientDisplay()), &readable);
        timeval wait{0, 50000};
        ::select(ConnectionNumber(ClientDisplay()) + 1, &readable, nullptr, nullptr, &wait);
    }
    return true;
}

void DialogDriver::Settle() {
    XSync(ClientDisplay(), False);
    while (XtAppPending(ClientAppContext()) & XtIMXEvent) XtAppProcessEvent(ClientAppContext(), XtIMXEvent);
}

DialogDriver::FailedBuild DialogDriver::FailingBuilder(const std::string& dialogName,
                                                       const std::function<void()>& show) {
    FailedBuild result;
    XvfbServer server;
    int ends[2];
    if (server.Name().empty() || ::pipe(ends) != 0) return result;
    result.status = testsupport::RunInChild([&] {
        ::close(ends[0]);
        ClientUIStateScope state;
        std::string name = server.Name();
        char program[] = "ZIVClientUI";
        char option[] = "-display";
        char* argv[] = {program, option, name.data(), nullptr};
        if (!OpenClientDisplay(3, argv)) return 5;
        // The agent's end to the program stays open and silent.
        int silent[2];
        if (::pipe(silent) != 0) return 4;
        UnixPipe* pipe = new UnixPipe(ClientUIState::The().readQ, ClientUIState::The().writeQ);
        pipe->AddReference();
        ClientUIState::The().clientPipe = pipe;
        pipe->Start(silent[0], ends[1]);
        const DialogBuildFaultScope fault(dialogName);
        show();
        return 3;  // not reached: the builder ends the program
    });
    ::close(ends[1]);
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    // Frames: a 4-byte big-endian length, then the document.
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
        result.documents.push_back(bytes.substr(at + 4, n));
        at += 4 + n;
    }
    return result;
}
