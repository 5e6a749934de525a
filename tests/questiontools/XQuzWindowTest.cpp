// xQuz's window built inside the test program on a virtual X server, driven
// by real input (xdotool moves the pointer, clicks and types; the window's
// events are then run here) and, where no input is involved, by calling its
// operations: the first question and the button, the keys of the question
// area, loading files, the file-name field with "open" and with Return, the
// message boxes, and the temporary files, of which none may stay behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "questiontools/XQuzWindow.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/storage/StoragePath.h"
#include "support/EngineTestContext.h"
#include "support/EnvironmentOverrides.h"
#include "support/TestSupport.h"
#include "VirtualDisplay.h"

#define _CONST_X_STRING
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Text.h>
#include <X11/IntrinsicP.h>
#include <X11/Xaw/TextP.h>
#include <X11/Xlib.h>

// The Athena widgets keep the input-method records of every text widget
// after the widget and its application context are gone (libXaw's own
// allocations through XtMalloc, and what hangs off them). The leak checker's
// quick stack walk ends in libXt, which has no frame pointers, so only that
// allocator's name is there to match: nothing of this program allocates
// through it except the toolkit itself.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_XawImInitialize\nleak:_XawImRegister\nleak:XtMalloc\n";
}

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::WriteWholeFile;

// The engine's text for a time, "Sun, 27 Dec 2026 22:19:34 +0000".
const std::string cTime = "[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} [+-][0-9]{4}";

std::string Timeless(const std::string& text) { return std::regex_replace(text, std::regex("T: [0-9]+\n"), "T: #\n"); }

using EnvironmentVariable = testsupport::EnvironmentVariableOverride;

class XQuzWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_display = new testsupport::VirtualDisplay(); }
    static void TearDownTestSuite() {
        delete s_display;
        s_display = nullptr;
    }

    void SetUp() override {
        testsupport::LoadBuiltEngine();
        StoragePath::SetStorageLocation(FileLocation((m_dir / "store").c_str()));
        RunCommand("mkdir -p '" + m_dir / "store" + "' '" + m_temporary + "'");
        WriteWholeFile(m_dir / "config", "");
        m_argv = {const_cast<char*>("xQuz"), const_cast<char*>("-display"),
                  const_cast<char*>(s_display->Name().c_str()), nullptr};
        int argc = 3;
        m_window = std::make_unique<XQuzWindow>(argc, m_argv.data());
        ASSERT_EQ(argc, 1);
        ASSERT_TRUE(RunUntil([&] { return Shown(m_window->QuestionArea()); }));
    }

    void TearDown() override {
        m_window.reset();
        // Whatever the test did, no intermediate file stays behind.
        EXPECT_EQ(RunCommand("ls -A '" + m_temporary + "'").output, "");
    }

    // Runs the window's events until done() holds; false after 10 s.
    bool RunUntil(const std::function<bool()>& done) {
        XtAppContext application = m_window->Application();
        Display* display = XtDisplay(m_window->Shell());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (XtAppPending(application)) {
                XtAppProcessEvent(application, XtIMAll);
                continue;
            }
            pollfd input{ConnectionNumber(display), POLLIN, 0};
            poll(&input, 1, 20);
        }
        return true;
    }

    // Runs every event the server has for the window so far.
    void RunPending() {
        XSync(XtDisplay(m_window->Shell()), False);
        while (XtAppPending(m_window->Application())) XtAppProcessEvent(m_window->Application(), XtIMAll);
    }

    bool Shown(Widget widget) {
        XWindowAttributes attributes;
        return XtIsRealized(widget) && XGetWindowAttributes(XtDisplay(widget), XtWindow(widget), &attributes) &&
               attributes.map_state == IsViewable;
    }

    std::string Area() { return XQuzWindow::TextOf(m_window->QuestionArea()); }
    std::string Field() { return XQuzWindow::TextOf(m_window->FileNameField()); }
    void SetArea(const std::string& text) {
        Arg args[1];
        XtSetArg(args[0], XtNstring, text.c_str());
        XtSetValues(m_window->QuestionArea(), args, 1);
    }

    std::string Window(Widget widget) { return std::to_string(XtWindow(widget)); }
    // Moves the pointer into the widget, at x, y of it (key presses go where
    // it is: the server has no window manager and keeps the focus on the
    // pointer).
    void PointInto(Widget widget, int x = 8, int y = 8) {
        ASSERT_EQ(s_display->Xdotool("mousemove --window " + Window(widget) + " " + std::to_string(x) + " " +
                                     std::to_string(y))
                      .exitCode,
                  0);
    }
    // xdotool has ended when this returns, after its requests were served,
    // so what the server made of them is among the window's events.
    void Click(Widget widget) {
        PointInto(widget);
        ASSERT_EQ(s_display->Xdotool("click 1").exitCode, 0);
        RunPending();
    }
    // Keys (xdotool's names) pressed with the pointer in the question area,
    // away from the corner where message boxes appear; the area's text then.
    std::string PressInArea(const std::string& keys) {
        PointInto(m_window->QuestionArea(), 300, 400);
        EXPECT_EQ(s_display->Xdotool("key " + keys).exitCode, 0);
        RunPending();
        return Area();
    }
    void TypeFileName(const std::string& name) {
        PointInto(m_window->FileNameField());
        ASSERT_EQ(s_display->Xdotool("type " + testsupport::ShellQuote(name)).exitCode, 0);
        ASSERT_TRUE(RunUntil([&] { return Field() == "filename: " + name; })) << Field();
    }

    static testsupport::VirtualDisplay* s_display;
    testsupport::TempDir m_dir;
    const std::string m_temporary = m_dir / "tmp";
    EnvironmentVariable m_tmpdir{"TMPDIR", m_temporary};
    // The engine reads the client's settings through the configuration.
    EnvironmentVariable m_configuration{"ZIVClientConfigPath", m_dir / "config"};
    std::vector<char*> m_argv;
    std::unique_ptr<XQuzWindow> m_window;
};

testsupport::VirtualDisplay* XQuzWindowTest::s_display = nullptr;

TEST_F(XQuzWindowTest, StartsWithNowAndTheButtonAnswersIt) {
    EXPECT_EQ(Area(), "Q: now");
    EXPECT_EQ(Field(), "filename: ");
    EXPECT_EQ(XawTextGetInsertionPoint(m_window->FileNameField()), 10);

    Click(m_window->QuzButton());
    ASSERT_TRUE(RunUntil([&] { return Area() != "Q: now"; }));
    EXPECT_TRUE(std::regex_match(Area(), std::regex("Q: now\nA: " + cTime + "\n\n"))) << Area();
}

TEST_F(XQuzWindowTest, KeysOfTheQuestionAreaAnswerAsTheyShould) {
    const std::string document = "Subject:   x\nq: 1 + 1\nA: 7\nT: 12\n\nq: 1 +\n";
    struct Row {
        const char* keys;
        std::string answers;
    };
    const Row rows[] = {
        {"ctrl+a", "Subject:x\nQ: 1 + 1\nA: 2\n\nQ: 1 +\nE: This expression could not be parsed.\n\n"},
        {"ctrl+t", "Subject:x\nQ: 1 + 1\nA: 2\nT: #\n\nQ: 1 +\nE: This expression could not be parsed.\n\n"},
        {"ctrl+q", "Subject:x\nQ: 1 + 1\nQ: 1 +\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        SetArea(document);
        EXPECT_EQ(Timeless(PressInArea(row.keys)), row.answers);
        // An answer document gives itself again, with fresh answers.
        EXPECT_EQ(Timeless(PressInArea(row.keys)), row.answers) << "again";
    }
}

TEST_F(XQuzWindowTest, LoadFileShowsTheTextWithoutCarriageReturns) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const Row rows[] = {
        {"CR LF", "Q: 1\r\nA: 1\r\n\r\n", "Q: 1\nA: 1\n\n"},
        {"two CR", "a\r\r\nb\r", "a\nb"},
        {"NUL ends it", std::string("q: 1\n\0q: 2\n", 11), "q: 1\n"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteWholeFile(m_dir / "file", row.bytes);
        ASSERT_TRUE(m_window->LoadFile((m_dir / "file").c_str()));
        EXPECT_EQ(Area(), row.shown);
    }
    SetArea("kept");
    RunCommand("mkfifo '" + m_dir / "fifo" + "'");
    for (const std::string& unreadable : {m_dir / "missing", m_dir.Path(), m_dir / "fifo", std::string()}) {
        SCOPED_TRACE(unreadable);
        EXPECT_FALSE(m_window->LoadFile(unreadable.c_str()));
        EXPECT_EQ(Area(), "kept");
    }
}

TEST_F(XQuzWindowTest, OpenLoadsTheNamedFileAndResetsTheField) {
    WriteWholeFile(m_dir / "questions", "q: 1 + 2\r\n");
    TypeFileName(m_dir / "questions");
    Click(m_window->OpenButton());
    ASSERT_TRUE(RunUntil([&] { return Area() == "q: 1 + 2\n"; })) << Area();
    EXPECT_EQ(Field(), "filename: ");
    EXPECT_EQ(XawTextGetInsertionPoint(m_window->FileNameField()), 10);

    // A file that cannot be read leaves the area alone; the field is reset.
    TypeFileName(m_dir / "missing");
    Click(m_window->OpenButton());
    ASSERT_TRUE(RunUntil([&] { return Field() == "filename: "; })) << Field();
    EXPECT_EQ(Area(), "q: 1 + 2\n");
}

// A name longer than the field scrolls it sideways while it is typed; once
// the field is reset, by "open" or by Return, it shows its start again: the
// prefix from its first character, on the first line.
TEST_F(XQuzWindowTest, TheResetFieldShowsItsPrefixAgain) {
    const std::string name = m_dir / ("questions-" + std::string(60, 'n'));
    WriteWholeFile(name, "q: 5\n");
    // How far the field's text is scrolled to the left, in pixels (the
    // toolkit keeps it as the difference of the current and the real left
    // margin).
    const auto scrolled = [&] {
        const TextWidget field = reinterpret_cast<TextWidget>(m_window->FileNameField());
        return field->text.r_margin.left - field->text.left_margin;
    };
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn ? "Return" : "open");
        TypeFileName(name);
        RunPending();
        ASSERT_GT(scrolled(), 0) << "the name's end is in view";
        if (byReturn) {
            PointInto(m_window->FileNameField());
            ASSERT_EQ(s_display->Xdotool("key Return").exitCode, 0);
        } else {
            Click(m_window->OpenButton());
        }
        ASSERT_TRUE(RunUntil([&] { return Field() == "filename: " && Area() == "q: 5\n"; })) << Field();
        RunPending();
        EXPECT_EQ(scrolled(), 0);
        EXPECT_EQ(XawTextTopPosition(m_window->FileNameField()), 0);
        EXPECT_EQ(XawTextGetInsertionPoint(m_window->FileNameField()), 10);
        SetArea("Q: now");
    }
}

TEST_F(XQuzWindowTest, ReturnInTheFieldShowsTheFileAndTheButtonAnswersItsContent) {
    const std::string questions = "Subject: x\nq: 2 + 2\n";
    WriteWholeFile(m_dir / "questions", questions);
    TypeFileName(m_dir / "questions");
    ASSERT_EQ(s_display->Xdotool("key Return").exitCode, 0);
    ASSERT_TRUE(RunUntil([&] { return Field() == "filename: "; })) << Field();
    EXPECT_EQ(XawTextGetInsertionPoint(m_window->FileNameField()), 10);
    EXPECT_EQ(Area(), questions);

    Click(m_window->QuzButton());
    ASSERT_TRUE(RunUntil([&] { return Area() != questions; }));
    EXPECT_EQ(Area(), "Subject:x\nQ: 2 + 2\nA: 4\n\n");
    // The file itself is only shown, never written.
    EXPECT_EQ(ReadWholeFile(m_dir / "questions"), questions);
}

TEST_F(XQuzWindowTest, FailuresShowTheirMessageBoxesAndKeepTheArea) {
    auto boxText = [&]() -> std::string {
        Widget box = XtNameToWidget(m_window->Shell(), "xQuz.messagebox.label");
        if (!box) return "";
        String label = nullptr;
        Arg args[1];
        XtSetArg(args[0], XtNlabel, &label);
        XtGetValues(box, args, 1);
        return label ? label : "";
    };
    struct Row {
        const char* name;
        std::function<void(FileSystemCalls&)> fault;
        const char* tmpdir;
        std::string box;
    };
    static int s_error = 0;
    const Row rows[] = {
        {"no folder for the names", nullptr, "/nonexistent-folder",
         "Unable to create temp file for storing intermediate results."},
        {"the answers cannot be written",
         [](FileSystemCalls& calls) {
             calls.Open = [](const char* path, int flags, mode_t mode) {
                 if ((flags & O_ACCMODE) != O_RDONLY && std::strstr(path, "/tmp/quz")) {
                     errno = EACCES;
                     return -1;
                 }
                 return FileSystemCalls::Real().Open(path, flags, mode);
             };
         },
         nullptr, "Error processing temporary file."},
        {"the questions cannot be saved",
         [](FileSystemCalls& calls) {
             calls.Write = [](int, const void*, size_t) -> ssize_t {
                 ++s_error;
                 errno = EIO;
                 return -1;
             };
         },
         nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetArea("q: 1");
        FileSystemCallsOverride override;
        if (row.fault) row.fault(override.Calls());
        std::optional<EnvironmentVariable> folder;
        if (row.tmpdir) folder.emplace("TMPDIR", std::string(row.tmpdir));
        m_window->Evaluate(true, false, true);
        RunPending();
        EXPECT_EQ(Area(), "q: 1");
        EXPECT_EQ(boxText(), row.box);
        if (row.box.empty()) continue;
        Widget box = XtNameToWidget(m_window->Shell(), "xQuz");
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Shown(box); }));
        Click(XtNameToWidget(box, "messagebox.Ok"));
        ASSERT_TRUE(RunUntil([&] { return XtNameToWidget(m_window->Shell(), "xQuz") == nullptr; }));
    }
    EXPECT_GT(s_error, 0);
}

TEST_F(XQuzWindowTest, MessageBoxesStackWithoutAGrab) {
    m_window->MessageBox("first");
    m_window->MessageBox("second");
    RunPending();
    // The main window still takes input while both are open.
    SetArea("q: 3");
    EXPECT_EQ(Timeless(PressInArea("ctrl+a")), "Q: 3\nA: 3\n\n");
}

}  // namespace
