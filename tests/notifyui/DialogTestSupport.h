// What the tests of the details, confirmation, message and quiet-mode
// dialogs share: messages read from real agent documents, the checks every
// dialog shell must pass (the close protocol, centred on the screen), and a
// builder run with a forced fault in a forked child that has the program's
// state, a display of its own on the given server and a real pipe to the
// "agent", which gives back how the child ended and the documents it wrote,
// each frame's text in order (the child's display is its own, so the
// parent's connection is untouched by the child's exit). One test thread.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Scrollbar.h>

#include "formats/xml/XMLTreeParser.h"
#include "notifyui/dialogs/DialogBuildFault.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "notifyui/pipe/UnixPipe.h"
#include "support/TestSupport.h"
#include "uilink/messages/XMLMessageBinding.h"

// The message of an agent document "<ClientToUI>body</ClientToUI>".
template <typename M>
M ReadClientMessage(const std::string& body) {
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ClientToUI>" + body + "</ClientToUI>";
    const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(ConstData(document));
    M message;
    EXPECT_TRUE(root && ReadXMLMessage(*root, message)) << body;
    return message;
}

// The shell's window announces WM_DELETE_WINDOW as its only protocol, and
// the shell stands in the middle of the screen.
inline void ExpectDialogShell(Widget shell) {
    ASSERT_NE(shell, nullptr);
    Display* display = XtDisplay(shell);
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(display, XtWindow(shell), &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(display, "WM_DELETE_WINDOW", True));
    XFree(protocols);
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    Arg args[4];
    XtSetArg(args[0], XtNx, &x);
    XtSetArg(args[1], XtNy, &y);
    XtSetArg(args[2], XtNwidth, &width);
    XtSetArg(args[3], XtNheight, &height);
    XtGetValues(shell, args, 4);
    Screen* screen = DefaultScreenOfDisplay(display);
    EXPECT_EQ(x, (WidthOfScreen(screen) - width) / 2);
    EXPECT_EQ(y, (HeightOfScreen(screen) - height) / 2);
}

// The text has a vertical scrollbar whose translations are no longer a
// plain scrollbar's (buttons 1 and 3 drag its thumb).
inline void ExpectDraggableScrollbar(Widget text) {
    Widget scrollbar = VerticalScrollbarOf(text);
    ASSERT_NE(scrollbar, nullptr);
    Widget plain = XtCreateWidget("plain", scrollbarWidgetClass, XtParent(text), nullptr, 0);
    XtTranslations ours = nullptr, standard = nullptr;
    Arg arg[1];
    XtSetArg(arg[0], XtNtranslations, &ours);
    XtGetValues(scrollbar, arg, 1);
    XtSetArg(arg[0], XtNtranslations, &standard);
    XtGetValues(plain, arg, 1);
    EXPECT_NE(ours, standard);
    XtDestroyWidget(plain);
}

// Keeps the shell's window as build/.../tests/notifyui-screenshots/
// picture.png (xwd, then ImageMagick's convert) once it has been drawn: its
// exposures handled and their drawing flushed, and more than one colour.
template <typename Driver>
void KeepScreenshot(const Driver& driver, Widget shell, const std::string& picture) {
    const std::string directory = ZIV_TEST_BINARY_DIR "/notifyui-screenshots";
    std::filesystem::create_directories(directory);
    const std::string path = directory + "/" + picture + ".png";
    const std::string command = "xwd -silent -display " + testsupport::ShellQuote(driver.DisplayName()) + " -id " +
                                std::to_string(XtWindow(shell)) + " | convert xwd:- " +
                                testsupport::ShellQuote(path) + " && convert " + testsupport::ShellQuote(path) +
                                " -format %k info:";
    driver.Settle();
    driver.Settle();
    std::string colours;
    EXPECT_TRUE(driver.Dispatch([&] {
        colours = testsupport::RunCommand(command).output;
        return colours != "" && colours != "1";
    })) << picture << " was never drawn";
}

// The form constraint a widget was laid out with.
inline Widget FromVert(Widget widget) {
    Widget above = nullptr;
    Arg arg[1];
    XtSetArg(arg[0], const_cast<String>(XtNfromVert), &above);
    XtGetValues(widget, arg, 1);
    return above;
}

struct DialogFailureReport {
    int status = -1;
    std::vector<std::string> documents;
};

inline DialogFailureReport RunFailingDialogBuild(const std::string& display, const std::string& dialogName,
                                                 const std::function<void()>& show) {
    DialogFailureReport report;
    int ends[2];
    if (::pipe(ends) != 0) return report;
    report.status = testsupport::RunInChild([&] {
        ::close(ends[0]);
        ClientUIStateScope state;
        std::string name = display;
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
        return 3;  // not reached: the failure ends the program
    });
    ::close(ends[1]);
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint32_t n = static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                           static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]);
        report.documents.push_back(bytes.substr(at + 4, n));
        at += 4 + n;
    }
    return report;
}
