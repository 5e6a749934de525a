// xQuz as a child process on a virtual X server: its start-up shares the
// console tool's (failures end with status 255), its window is found and
// looked at with xdotool and xprop, keys and clicks reach it through the
// server, and the engine (the recording variant) shows what it evaluated.
// Closing the window through the window manager's protocol (the test sends
// the message a window manager would) or with "Quit" ends it with status 0,
// and its temporary folder is empty afterwards.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>

#include "support/EngineTestContext.h"
#include "support/TestSupport.h"
#include "VirtualDisplay.h"

#include <X11/Xlib.h>

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteWholeFile;

const std::string cXQuz = ZIV_XQUZ_PROGRAM;
const std::string cMastheadNotice =
    "ZIVClientActionMastheadPath not set, using /etc/opt/ZIVClient/actionsite.avtm\n";

// A child running a shell command in a process group of its own; ended
// with its group when the object goes, also when the test fails.
class Child {
public:
    explicit Child(const std::string& command) {
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(m_pid, m_pid);
    }
    ~Child() {
        if (m_pid <= 0) return;
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the child ended within 10 s; -1 when it still runs.
    int WaitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            poll(nullptr, 0, 20);
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};

class XQuzProgram : public testing::Test {
protected:
    void SetUp() override {
        RunCommand("mkdir -p '" + m_dir / "store" + "' '" + m_dir / "lib/Inspectors" + "' '" + m_dir / "tmp" + "'");
        RunCommand("cp '" + testsupport::BuiltEngine("recording") + "' '" + m_dir / "lib/libEngine.so" + "'");
        Configure(m_dir / "store");
    }

    void Configure(const std::string& storage) {
        WriteWholeFile(m_dir / "config", "[Software\\Tavrel\\VornixClient\\GlobalOptions]\nStoragePath = " + storage +
                                             "\nLibPath = " + m_dir / "lib" + "\n");
    }

    // The command line that runs xQuz in the test folder on the display.
    std::string Command(const std::string& display) {
        return "cd '" + m_dir.Path() + "' && exec env -u ZIVClientActionMastheadPath ZIVClientConfigPath='" +
               m_dir / "config" + "' TMPDIR='" + m_dir / "tmp" + "' ZIV_ENGINE_RECORD='" + m_dir / "record" +
               "' DISPLAY='" + display + "' '" + cXQuz + "' 2>'" + m_dir / "err" + "'";
    }

    // The window of class "quz" once it is shown.
    std::string FindWindow(const testsupport::VirtualDisplay& display) {
        const auto found = RunCommand("DISPLAY='" + display.Name() +
                                      "' timeout 10 xdotool search --sync --onlyvisible --limit 1 --class quz");
        return found.output.substr(0, found.output.find('\n'));
    }

    // Waits until the engine's record holds the text.
    bool Recorded(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (ReadWholeFile(m_dir / "record").find(text) != std::string::npos) return true;
            poll(nullptr, 0, 20);
        }
        return false;
    }

    // A window manager's message to the window: WM_PROTOCOLS with the atom.
    static void SendProtocolMessage(const std::string& display, const std::string& window, const char* protocol) {
        Display* connection = XOpenDisplay(display.c_str());
        ASSERT_NE(connection, nullptr);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(window);
        event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, protocol, False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
        XCloseDisplay(connection);
    }

    testsupport::TempDir m_dir;
};

TEST_F(XQuzProgram, StartUpFailuresEndWithStatus255) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string err;
    };
    const Row rows[] = {
        {"no storage path", [&] { Configure("\"\""); }, "Error: Can't find data location.\n"},
        {"no engine", [&] { RunCommand("rm '" + m_dir / "lib/libEngine.so" + "'"); },
         cMastheadNotice + "Cannot locate 'libEngine'.\n\nPlease verify correct installation of Tavrel.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.arrange();
        // No display is needed to fail before the window.
        const auto result = RunCommand(Command(":nothing"));
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(ReadWholeFile(m_dir / "err"), row.err);
    }
}

TEST_F(XQuzProgram, WindowAnswersKeysAndClosesOnTheDeleteRequest) {
    testsupport::VirtualDisplay display;
    Child xquz(Command(display.Name()));
    const std::string window = FindWindow(display);
    ASSERT_FALSE(window.empty()) << ReadWholeFile(m_dir / "err");
    EXPECT_EQ(ReadWholeFile(m_dir / "err"), cMastheadNotice);

    const std::string properties =
        RunCommand("DISPLAY='" + display.Name() + "' xprop -id " + window + " WM_CLASS WM_NAME WM_PROTOCOLS").output;
    EXPECT_NE(properties.find("WM_CLASS(STRING) = \"xQuz\", \"quz\""), std::string::npos) << properties;
    EXPECT_NE(properties.find("WM_NAME(STRING) = \"xQuz\""), std::string::npos) << properties;
    EXPECT_NE(properties.find("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW"), std::string::npos) << properties;

    // Another protocol's message does not close the window: the keys after
    // it are still answered.
    SendProtocolMessage(display.Name(), window, "WM_TAKE_FOCUS");
    // The question area lies below the row of buttons.
    ASSERT_EQ(display.Xdotool("mousemove --window " + window + " 100 200 key ctrl+a").exitCode, 0);
    EXPECT_TRUE(Recorded("\"now\"")) << ReadWholeFile(m_dir / "record");
    EXPECT_TRUE(Recorded("First_Value_Of_Inspector_Expression(")) << ReadWholeFile(m_dir / "record");

    SendProtocolMessage(display.Name(), window, "WM_DELETE_WINDOW");
    EXPECT_EQ(xquz.WaitForExit(), 0);
    EXPECT_EQ(RunCommand("ls -A '" + m_dir / "tmp" + "'").output, "");
}

TEST_F(XQuzProgram, ReturnInTheFieldThenQuzEvaluatesTheFileNotItsName) {
    WriteWholeFile(m_dir / "questions", "q: 20 + 22\n");
    testsupport::VirtualDisplay display;
    Child xquz(Command(display.Name()));
    const std::string window = FindWindow(display);
    ASSERT_FALSE(window.empty()) << ReadWholeFile(m_dir / "err");

    // The field is at the right of the buttons, on their row; the pointer in
    // it gets the keys.
    const std::string fileName = m_dir / "questions";
    const std::string field = RunCommand("DISPLAY='" + display.Name() + "' xwininfo -tree -id " + window).output;
    std::smatch fieldGeometry;
    // The field is the child 200 pixels wide (the question area is 400).
    ASSERT_TRUE(std::regex_search(field, fieldGeometry, std::regex("(0x[0-9a-f]+) [^\\n]*200x[0-9]+\\+")))
        << field;
    ASSERT_EQ(display.Xdotool("mousemove --window " + fieldGeometry[1].str() + " 150 5 type " +
                              ShellQuote(fileName))
                  .exitCode,
              0);
    ASSERT_EQ(display.Xdotool("key Return").exitCode, 0);
    ASSERT_EQ(display.Xdotool("mousemove --window " + window + " 100 200 key ctrl+a").exitCode, 0);
    EXPECT_TRUE(Recorded("\"20 + 22\"")) << ReadWholeFile(m_dir / "record");
    EXPECT_EQ(ReadWholeFile(m_dir / "record").find(fileName), std::string::npos);

    // "Quit" is the first button, at the window's top left.
    ASSERT_EQ(display.Xdotool("mousemove --window " + window + " 10 10 click 1").exitCode, 0);
    EXPECT_EQ(xquz.WaitForExit(), 0);
    EXPECT_EQ(RunCommand("ls -A '" + m_dir / "tmp" + "'").output, "");
    EXPECT_EQ(ReadWholeFile(m_dir / "questions"), "q: 20 + 22\n");
}

}  // namespace
