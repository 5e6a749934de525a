// What the tests of the details, confirmation, message and quiet-mode
// dialogs share: messages read from real agent documents and the pending
// actions made of them, the checks every dialog shell must pass (the close
// protocol, centred on the screen, a scrollbar that buttons 1 and 3 drag),
// the form constraint "fromVert", a screenshot kept
// as the test's artefact and the fake agent's scenarios run against the
// real program. One test thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Scrollbar.h>

#include "DialogDriver.h"
#include "formats/xml/XMLTreeParser.h"
#include "notifyui/dialogs/DialogParts.h"
#include "notifyui/frame/ClientUIState.h"
#include "support/TestSupport.h"
#include "uilink/messages/ActionRequest.h"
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

// Each agent document body "<ActionRequest>...</ActionRequest>" becomes a
// pending action, in order.
inline void AddPendingActions(std::initializer_list<const char*> requests) {
    for (const char* request : requests) {
        ClientUIState::The().actions.push_back(ReadClientMessage<ActionRequest>(request));
    }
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

// The dialogs' scrolled text: 100 high, its vertical scrollbar always
// shown and draggable by buttons 1 and 3, wrapping at words, no caret.
inline void ExpectDialogText(Widget text) {
    EXPECT_EQ(DialogDriver::Resource<Dimension>(text, XtNheight), 100);
    EXPECT_EQ(DialogDriver::Resource<XawTextScrollMode>(text, XtNscrollVertical), XawtextScrollAlways);
    EXPECT_EQ(DialogDriver::Resource<XawTextWrapMode>(text, XtNwrap), XawtextWrapWord);
    EXPECT_FALSE(DialogDriver::Resource<Boolean>(text, XtNdisplayCaret));
    ExpectDraggableScrollbar(text);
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
inline Widget FromVert(Widget widget) { return DialogDriver::Resource<Widget>(widget, XtNfromVert); }

// Runs each scenario of the fake agent (dialog_agent.py) against the real
// program, in a work directory of its own, keeping its screenshots in
// build/.../tests/notifyui-screenshots (the directory returned); each must
// end with status 0 and report only "ok".
inline std::string RunDialogScenarios(std::initializer_list<const char*> scenarios) {
    const std::string artefacts = ZIV_TEST_BINARY_DIR "/notifyui-screenshots";
    std::filesystem::create_directories(artefacts);
    for (const char* scenario : scenarios) {
        SCOPED_TRACE(scenario);
        testsupport::TempDir work;
        const testsupport::ProcessResult result = testsupport::RunCommand(
            testsupport::ShellQuote(ZIV_NOTIFYUI_PYTHON) + " " +
            testsupport::ShellQuote(ZIV_TEST_SOURCE_DIR "/notifyui/dialog_agent.py") + " " +
            testsupport::ShellQuote(ZIV_CLIENT_UI) + " " + scenario + " " + testsupport::ShellQuote(work.Path()) +
            " " + testsupport::ShellQuote(artefacts));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, "ok\n");
    }
    return artefacts;
}
