// The frame's X parts on a real server: Xvfb on a display it picks itself,
// one per test, stopped also when the test fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <string>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Viewport.h>

#include "formats/xml/XMLTreeParser.h"
#include "notifyui/commands/UICommandQueue.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"
#include "notifyui/pipe/UnixPipe.h"
#include "notifyui/toolkit/ToolkitUtilities.h"
#include "support/TestSupport.h"
#include "uilink/messages/ClientUIErrorMessage.h"
#include "../DialogDriver.h"
#include "../XvfbServer.h"

// The X libraries keep their tables (translations, resources, quarks) for
// the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libXt.so\nleak:libX11.so\nleak:libXaw\n"; }

namespace {

// The display is closed in TearDown(), while the server is still running; the server, a member,
// stops after that.
class XFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
        char* argv[] = {program, option, display.data(), nullptr};
        display = server.Name();
        // Taken again after the assignment, which may have moved the string's buffer and left the
        // earlier pointer stale.
        argv[2] = display.data();
        ASSERT_TRUE(OpenClientDisplay(3, argv));
    }
    void TearDown() override { CloseClientDisplay(); }

    // The shell is not realized yet; a test does that itself if it needs windows.
    Widget Shell(Dimension width, Dimension height) {
        Arg size[2];
        XtSetArg(size[0], XtNwidth, width);
        XtSetArg(size[1], XtNheight, height);
        return XtAppCreateShell("test", "Test", applicationShellWidgetClass, ClientDisplay(), size, 2);
    }

    XvfbServer server;
    ClientUIStateScope state;
    std::string display;
    // Arrays and not literals, because argv needs writable text: 11 characters and 8, each with
    // its closing zero.
    char program[12] = "ZIVClientUI";
    char option[9] = "-display";
};

// The numbers fit a screen of 640x480: (640 - 1000) / 2 = -180 and (480 - 100) / 2 = 190.
// Dimension is unsigned, so the difference has to be formed as a signed number.
TEST_F(XFrame, CentringAShellWiderThanTheScreenGivesANegativeX) {
    struct Case {
        Dimension width, height;
        // The odd sizes fix the rounding, which is towards zero: -1 / 2 gives 0 for width 641 and
        // -3 / 2 gives -1 for 643.
        Position x, y;
    } cases[] = {{1000, 100, -180, 190}, {200, 80, 220, 200}, {641, 481, 0, 0}, {643, 483, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Widget shell = Shell(c.width, c.height);
        CenterDialogOnDisplay(shell);
        EXPECT_EQ(DialogDriver::Resource<Position>(shell, XtNx), c.x);
        EXPECT_EQ(DialogDriver::Resource<Position>(shell, XtNy), c.y);
        XtDestroyWidget(shell);
    }
}

// Three rows fit into the 60 pixels of the shell and twenty do not, so the same code runs without
// a scrollbar and with one.
TEST_F(XFrame, ScrollingToTheSelectedRow) {
    // Static because the list widget keeps the pointer and does not copy the strings.
    static const char* rows[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9",
                                 "r10", "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19"};
    for (const int shown : {3, 20}) {
        SCOPED_TRACE(shown);
        Widget shell = Shell(100, 60);
        Arg vertical[1];
        XtSetArg(vertical[0], XtNallowVert, True);
        Widget viewport = XtCreateManagedWidget("viewport", viewportWidgetClass, shell, vertical, 1);
        Arg strings[3];
        XtSetArg(strings[0], XtNlist, rows);
        XtSetArg(strings[1], XtNnumberStrings, shown);
        XtSetArg(strings[2], XtNdefaultColumns, 1);
        Widget list = XtCreateManagedWidget("list", listWidgetClass, viewport, strings, 3);
        // Holds the list to the one column even where more would fit; rows side by side would make
        // it too short to scroll.
        XtSetArg(strings[0], XtNforceColumns, True);
        XtSetValues(list, strings, 1);
        XtRealizeWidget(shell);
        // Rows count from 0, so this is the last one: 2 or 19.
        XawListHighlight(list, shown - 1);
        // The viewport makes a child of this name when it needs the scrollbar, so its absence is a
        // normal case for the scrolling.
        const bool scrollable = XtNameToWidget(viewport, "vertical") != nullptr;
        EXPECT_EQ(scrollable, shown == 20);
        ScrollSelectedItemIntoView(viewport, list);
        if (scrollable) {
            // Scrolling shifts the list inside the viewport, so its own position turns negative.
            EXPECT_LT(DialogDriver::Resource<Position>(list, XtNy), 0) << "the list moved up";
        } else {
            EXPECT_EQ(DialogDriver::Resource<Position>(list, XtNy), 0) << "without a vertical scrollbar nothing moves";
        }
        XtDestroyWidget(shell);
    }
}

// The window is realized but never mapped: it exists so that another client has something to send
// a message to.
TEST_F(XFrame, HiddenWindowQueuesOpenForAClientMessageBeginningWithOpen) {
    CreateHiddenWindow();
    ASSERT_NE(HiddenWindow(), nullptr);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(ClientDisplay(), XtWindow(HiddenWindow()), &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    // The sender has a connection of its own, so the server must know the window before the script
    // runs.
    XFlush(ClientDisplay());
    const std::string window = std::to_string(XtWindow(HiddenWindow()));
    auto send = [&](const char* data) {
        const testsupport::ProcessResult sent = testsupport::RunCommand(
            testsupport::ShellQuote(ZIV_NOTIFYUI_PYTHON) + " " +
            testsupport::ShellQuote(ZIV_TEST_SOURCE_DIR "/notifyui/send_client_message.py") + " " + display + " " +
            window + " " + data);
        EXPECT_EQ(sent.exitCode, 0);
    };
    UICommandQueue::Commands commands;
    // Reading empties the queue, so what was found is gathered in commands across the calls that
    // Dispatch makes.
    auto take = [&] {
        UICommandQueue::Commands more;
        ClientUIState::The().uiCommandQ.ReadMessages(more);
        for (auto& command : more) commands.push_back(std::move(command));
        return !commands.empty();
    };
    // "opex" differs in the fourth letter and "openers" goes on after "open", so it is the
    // beginning that counts and not the whole text.
    send("opex");
    send("openers");
    ASSERT_TRUE(DialogDriver::Dispatch(take));
    ASSERT_EQ(commands.size(), 1u) << "only the message beginning with \"open\" counts";
    EXPECT_EQ(commands[0]->m_type, UICommandType::OpenRequestDialog);
    EXPECT_EQ(commands[0]->m_actionID, 0u);
}

// The handler ends the process, so this runs in a child; the parent reads what the child wrote to
// the pipe.
TEST_F(XFrame, AMissingFontIsReportedTwiceThenTheProgramEnds) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int status = testsupport::RunInChild([&] {
        ::close(ends[0]);
        // The agent's end to the program stays open and silent.
        int silent[2];
        // The writing end is neither used nor closed, since an end of file would make the reader
        // end the link before the error is sent. The return value 4 tells this failure from 3, a
        // handler that came back.
        if (::pipe(silent) != 0) return 4;
        const int unused = silent[0];
        UnixPipe* pipe = new UnixPipe(ClientUIState::The().readQ, ClientUIState::The().writeQ);
        pipe->AddReference();
        ClientUIState::The().clientPipe = pipe;
        pipe->Start(unused, ends[1]);
        // Raised through Xt itself, so it takes the path of a real font warning.
        XtAppWarningMsg(ClientAppContext(), "noFont", "cvtStringToFont", "XtToolkitError",
                        "Unable to load any usable ISO8859 font", nullptr, nullptr);
        return 3;  // not reached: the handler ends the program
    });
    ::close(ends[1]);
    EXPECT_EQ(status, 0);
    // The child is gone by now and the parent's writing end is closed, so the loop meets the end
    // of file. Both documents had to fit into the pipe's buffer, as nobody read before.
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    std::vector<std::string> documents;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        // Each document follows its length in four bytes, highest first: 0, 0, 1, 2 would be 258.
        // The casts keep bytes from 128 up from turning negative.
        const uint32_t n = static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
                           static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]);
        documents.push_back(bytes.substr(at + 4, n));
        at += 4 + n;
    }
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0], documents[1]);
    const std::unique_ptr<XMLElement> root = XMLTreeParser::Parse(ConstData(documents[0]));
    ASSERT_TRUE(root);
    ClientUIErrorMessage error;
    ASSERT_TRUE(ReadXMLMessage(*root, error));
    EXPECT_EQ(error.m_errorCode, 1u);
    // Made of the warning's name and class; its type, cvtStringToFont, is left out.
    EXPECT_EQ(error.m_debugString, "noFont (XtToolkitError)");
}

}  // namespace
