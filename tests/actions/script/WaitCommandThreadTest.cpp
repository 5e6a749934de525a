// wait: the command prepares the program on the main thread, its launcher
// thread starts it and waits for it, and CleanUp, called once the thread
// reported finished, writes the result. Real children throughout: the
// recorder program (ChildRecorder) for what a child is given, the shell's
// own programs, and a stand-in "rpm" earlier in PATH for the rpm wait.
// Built with ThreadSanitizer too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <optional>

#include "FileCommandFixture.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/control/ThreadKiller.h"
#include "support/EnvironmentOverrides.h"

namespace {

using namespace filecommands;
namespace fs = std::filesystem;

class WaitCommandThreadTest : public FileCommandFixture {
protected:
    // A stand-in "rpm" in a folder put first in PATH: it notes that it
    // started, then does what body says.
    void InstallRPM(const std::string& body) {
        const std::string folder = m_dir / "bin";
        fs::create_directories(folder);
        testsupport::WriteWholeFile(folder + "/rpm", "#!/bin/sh\n: > " + Started() + "\n" + body + "\n");
        chmod((folder + "/rpm").c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_path.emplace("PATH", folder + ":" + (path ? path : "/usr/bin:/bin"));
    }
    std::string Started() const { return m_dir / "rpm.started"; }

    std::optional<testsupport::EnvironmentVariableOverride> m_path;
};

TEST_F(WaitCommandThreadTest, TheProgramRunsCleanAndItsExitStatusIsNotJudged) {
    // The agent side: ignored and blocked signals and an inheritable
    // descriptor; the launcher thread inherits the mask of this one.
    auto savedPipe = std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigset_t savedMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &savedMask);
    const int extra = open("/dev/null", O_RDONLY);
    ScopeExit restore([&] {
        close(extra);
        pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
        std::signal(SIGPIPE, savedPipe);
    });

    const std::string out = m_dir / "wait.rec";
    bool started = false;
    EXPECT_TRUE(RunLine("wait " + ChildRecorderPath() + " " + out + " {1+1}", &started));
    EXPECT_TRUE(started);
    // CleanUp came after the program ended: its record is complete.
    ASSERT_TRUE(fs::exists(out));
    const ChildRecord record = ReadChildRecord(out);
    EXPECT_EQ(record.arguments, (std::vector<std::string>{ChildRecorderPath(), out, "2"}));
    EXPECT_EQ(record.descriptors, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(record.blocked, "0000000000000000");
    EXPECT_EQ(record.ignored, "0000000000000000");
    EXPECT_TRUE(ClientLogHas("Command succeeded wait " + ChildRecorderPath() + " " + out + " 2 (kestle 0)"));

    EXPECT_TRUE(RunLine("wait false"));
    EXPECT_TRUE(ClientLogHas("Command succeeded wait false (kestle 0)")) << "exit status 1 is not a failure";
}

TEST_F(WaitCommandThreadTest, AChildReapedByTheAgentEndsTheWait) {
    // With SIGCHLD ignored the kernel reaps every child, as the agent's
    // handler does: the wait sees ECHILD once the child is gone.
    auto saved = std::signal(SIGCHLD, SIG_IGN);
    ScopeExit restore([saved] { std::signal(SIGCHLD, saved); });
    const std::string out = m_dir / "reaped.rec";
    EXPECT_TRUE(RunLine("wait " + ChildRecorderPath() + " " + out));
    EXPECT_TRUE(fs::exists(out));
    EXPECT_EQ(ReadChildRecord(out).ignored, "0000000000000000") << "the child's SIGCHLD is back to default";
}

TEST_F(WaitCommandThreadTest, WhatCannotStartFailsInCleanUp) {
    struct Case {
        std::string line;
        bool threadStarted;
        std::string logged;
    };
    const Case cases[] = {
        {"wait {\"\"}", true, "Command failed (command empty) wait  (kestle 0)"},
        {"wait \"open quote", true, "Command failed (ConvertToArgv failed) wait \"open quote (kestle 0)"},
        {"wait /nonexistent/program x", true,
         "Command failed (exec failed (errno=2)) wait /nonexistent/program x (kestle 0)"},
        {"wait ziv-no-such-program-anywhere", true,
         "Command failed (exec failed (errno=2)) wait ziv-no-such-program-anywhere (kestle 0)"},
        {"wait {world \"nothing\"}", false,
         "Command failed (Relevance substitution failed) wait {world \"nothing\"} (kestle 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bool started = false;
        EXPECT_FALSE(RunLine(c.line, &started));
        EXPECT_EQ(started, c.threadStarted);
        EXPECT_TRUE(ClientLogHas(c.logged));
    }
    EXPECT_FALSE(ClientLogHas("Command succeeded"));
}

TEST_F(WaitCommandThreadTest, AnRPMWaitHoldsTheStepUntilTheProgramEnds) {
    const std::string done = m_dir / "rpm.done";
    InstallRPM("sleep 0.2\n: > " + done);
    m_text = "wait rpm -q something";
    m_rest = ConstData(m_text);
    ASSERT_TRUE(m_command->GetCommand(m_rest));
    PortableThread* thread = nullptr;
    ASSERT_TRUE(Execute(thread));
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->Completed()) << "Execute returned only once rpm had ended";
    EXPECT_TRUE(fs::exists(done));
    EXPECT_TRUE(FinishThread(thread));
    EXPECT_TRUE(ClientLogHas("Waiting for rpm completion. wait rpm -q something (kestle 0)"));
    EXPECT_TRUE(ClientLogHas("Command succeeded wait rpm -q something (kestle 0)"));
}

TEST_F(WaitCommandThreadTest, AStopOrTheSettingLetsTheStepGoOnWhileRPMRuns) {
    // The stand-in blocks on a pipe until the test lets it go.
    const std::string gate = m_dir / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    InstallRPM("read line < " + gate);
    auto release = [&] {
        const int fd = open(gate.c_str(), O_WRONLY);
        if (fd >= 0) {
            ssize_t ignored = write(fd, "go\n", 3);
            (void)ignored;
            close(fd);
        }
    };

    for (const bool bySetting : {false, true}) {
        SCOPED_TRACE(bySetting ? "setting off" : "stop");
        fs::remove(Started());
        if (bySetting) {
            m_config.SetSetting("_ZIVClient_ActionManager_RPMConflictExists", "0");
            m_config.Write();
        }
        // The stop: the kill flag, which a stop request sets and other
        // threads may set too; the agent never clears it, the test does.
        std::thread stopper;
        if (!bySetting) {
            stopper = std::thread([this] {
                while (!fs::exists(Started())) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ThreadKiller::m_kill.store(true);
            });
        }
        ScopeExit clear([&stopper] {
            if (stopper.joinable()) stopper.join();
            ThreadKiller::m_kill.store(false);
        });
        m_text = "wait rpm -e package";
        m_rest = ConstData(m_text);
        ASSERT_TRUE(m_command->GetCommand(m_rest));
        PortableThread* thread = nullptr;
        ASSERT_TRUE(Execute(thread));
        ASSERT_NE(thread, nullptr);
        EXPECT_FALSE(thread->Completed()) << "rpm is still running";
        ASSERT_TRUE(AwaitFile(Started()));
        release();
        EXPECT_TRUE(FinishThread(thread));
    }
    size_t waits = 0;
    for (const std::string& entry : ClientLogEntries())
        waits += entry.find("Waiting for rpm completion.") != std::string::npos;
    EXPECT_EQ(waits, 1u) << "the setting turned the rpm wait off";
}

}  // namespace
