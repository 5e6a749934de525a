// The agent's start-up as a whole, each stop before the sites in a child
// over a storage root of its own: a second instance, a missing masthead,
// the cryptographic module, the engine library, the storage, an action-site
// masthead that does not load, and the revocation store's read failures.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/ClientWorld.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessServices.h"
#include "runtime/processes/SingleInstance.h"

namespace {

using clienttest::ClientWorld;
using testsupport::RunCommand;
using testsupport::ShellQuote;

class ClientStart : public testing::Test {
protected:
    // Any existing file: enough for the steps before the masthead is loaded.
    std::string NotAMasthead() {
        const std::string path = world.Path("actionsite.avtm");
        testsupport::WriteWholeFile(path, "no masthead here\n");
        return path;
    }
    std::string ShutdownLine(const std::string& text) const { return "Client shutdown (" + text + ")"; }

    ClientWorld world;
};

// A process that holds the agent's lock until told to let go.
class LockHolder {
public:
    LockHolder() {
        if (pipe(m_toChild) != 0 || pipe(m_fromChild) != 0) ADD_FAILURE() << "pipe";
        m_pid = fork();
        if (m_pid == 0) {
            close(m_toChild[1]);
            close(m_fromChild[0]);
            PlatformStoragePathSetup();
            const char held = IsOnlyInstance() ? '1' : '0';
            if (write(m_fromChild[1], &held, 1) != 1) _exit(2);
            char ignored;
            while (read(m_toChild[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(m_toChild[0]);
        close(m_fromChild[1]);
        char held = '0';
        if (read(m_fromChild[0], &held, 1) != 1) held = '0';
        m_held = held == '1';
    }
    ~LockHolder() {
        close(m_toChild[1]);
        close(m_fromChild[0]);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    bool Held() const { return m_held; }

private:
    int m_toChild[2] = {-1, -1};
    int m_fromChild[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_held = false;
};

TEST_F(ClientStart, ASecondInstanceStopsAtOnceAndWritesNothing) {
    world.Configure();
    const std::string masthead = NotAMasthead();
    LockHolder holder;
    ASSERT_TRUE(holder.Held());

    std::string text;
    EXPECT_EQ(26, world.Run(masthead, text));
    EXPECT_EQ("An instance of ZIVClient.exe is already running", text);
    EXPECT_EQ("", world.LogText()) << "the running agent's log is left alone";

    // The first agent still holds its lock.
    EXPECT_EQ(0, testsupport::RunInChild([] {
                  PlatformStoragePathSetup();
                  return IsOnlyInstance() ? 1 : 0;
              }));
}

TEST_F(ClientStart, AMissingMastheadNamesItsPathInTheShutdownLine) {
    const std::string missing = world.Path("no such dir/actionsite.avtm");
    std::string text;
    EXPECT_EQ(29, world.Run(missing, text));
    const std::string expected = "Missing action site masthead '" + missing + "'";
    EXPECT_EQ(expected, text);
    EXPECT_TRUE(world.Logged(ShutdownLine(expected))) << world.LogText();
    EXPECT_TRUE(world.Logged("Starting client version 7.1.8.13"));

    // The lock went with the agent: another start gets as far again.
    EXPECT_EQ(29, world.Run(missing, text));
}

// The stops between the masthead check and the sites, each with the
// sequence its place in start-up asks for.
TEST_F(ClientStart, EachEarlyFailureStopsWithItsReason) {
    struct Row {
        const char* name;
        std::function<void(ClientWorld&)> arrange;
        int reason;
        std::string text;
        // Initialize ran: the content state is released on the way out.
        bool uninitialized;
        // A line the run must have logged on the way.
        std::string logged;
    };
    const auto engine = [](const char* module) {
        return [module](ClientWorld& w) {
            RunCommand("cp " + ShellQuote(clienttest::cModules + module) + " " + ShellQuote(w.Lib() + "/libEngine.so"));
        };
    };
    const Row rows[] = {
        {"FIPS mode required by the setting",
         [](ClientWorld& w) { w.settings["_ZIVClient_Cryptography_FipsMode"] = "required"; }, 28,
         "Failed setting up FIPS compatible OpenSSL", false,
         "Cryptographic module failed to initialize required FIPS mode:"},
        {"no engine", [](ClientWorld& w) { RunCommand("rm " + ShellQuote(w.Lib() + "/libEngine.so")); }, 18,
         "Missing engine", true, "Cryptographic module initialized"},
        {"engine without a version block", engine("libNoVersionBlock.so"), 19, "Incompatible engine", true, ""},
        {"engine of another module name", engine("libMisnamedInspector.so"), 19, "Incompatible engine", true, ""},
        {"engine of another version", engine("libOldInspector.so"), 19, "Incompatible engine", true, ""},
        {"engine without entry points", engine("libGoodInspector.so"), 19, "Incompatible engine", true, ""},
        {"masthead that does not load", [](ClientWorld&) {}, 21, "Failed loading action site masthead", true,
         "No built-in masthead trust anchor"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientWorld fresh;
        row.arrange(fresh);
        const std::string masthead = fresh.Path("actionsite.avtm");
        testsupport::WriteWholeFile(masthead, "no masthead here\n");
        std::string text;
        EXPECT_EQ(row.reason, fresh.Run(masthead, text));
        EXPECT_EQ(row.text, text);
        EXPECT_TRUE(fresh.Logged(ShutdownLine(row.text))) << fresh.LogText();
        if (!row.logged.empty()) {
            EXPECT_TRUE(fresh.Logged(row.logged)) << fresh.LogText();
        }
        const bool uninitialized = fresh.Events().find("Uninitialize() complete") != std::string::npos;
        EXPECT_EQ(row.uninitialized, uninitialized);
    }
}

TEST_F(ClientStart, StorageThatCannotBeMadeStops) {
    // A file where the data directory belongs.
    testsupport::WriteWholeFile(world.Data(), "in the way");
    std::string text;
    EXPECT_EQ(20, world.Run(NotAMasthead(), text));
    EXPECT_EQ("Storage creation error", text);
}

// Refused access to the data directory, as the unprivileged user: the
// lock's side file and the configuration are readable, the data tree is
// root's.
TEST_F(ClientStart, RefusedAccessFailsTheMinimumRequirements) {
    RunCommand("mkdir -p " + ShellQuote(world.Data() + "/__Global/Logs"));
    world.Configure();
    const std::string masthead = NotAMasthead();
    RunCommand("chmod 755 " + ShellQuote(world.Path("")) + " " + ShellQuote(world.Lib()) + " " +
               ShellQuote(world.Config().Dir().Path()) + "; chmod 777 " + ShellQuote(world.Store()) +
               "; chmod 666 " + ShellQuote(world.Config().Path()) + "; chmod 644 " + ShellQuote(masthead) + "; touch " +
               ShellQuote(world.Store() + "/.ZIVClientRunning") + "; chmod 666 " +
               ShellQuote(world.Store() + "/.ZIVClientRunning"));
    const std::string textFile = world.Path("reason.txt");
    RunCommand("touch " + ShellQuote(textFile) + "; chmod 666 " + ShellQuote(textFile));
    const int reason = testsupport::RunAsUnprivileged([&] {
        testsupport::ActionMastheadPathOverride path(masthead);
        StoragePath::SetExecutableLocation(FileLocation(clienttest::cClientProgram.c_str()));
        Stringy text;
        const StopReason stop = ClientMain(nullptr, text);
        testsupport::WriteWholeFile(textFile, text.CString());
        return static_cast<int>(stop);
    });
    EXPECT_EQ(17, reason);
    EXPECT_EQ("Minimum system requirements not met", testsupport::ReadWholeFile(textFile));
}

// A store file of zeros reads as an OpenSSL failure and is counted twice;
// start-up goes on to the masthead.
TEST_F(ClientStart, ARevocationFileOfZerosIsCountedAndStartUpGoesOn) {
    struct Row {
        const char* name;
        std::string bytes;
        bool failed;
        bool zeros;
    };
    const Row rows[] = {
        // An empty store file holds no lists: nothing fails.
        {"empty", "", false, false},
        {"one zero byte", std::string(1, '\0'), true, true},
        {"zeros", std::string(300, '\0'), true, true},
        {"garbage", "\x30\x82 not a store", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientWorld fresh;
        fresh.globals["Revocation_Read_OpenSSLError"] = "4";
        const std::string masthead = fresh.Path("actionsite.avtm");
        testsupport::WriteWholeFile(masthead, "no masthead here\n");
        std::string text;
        const int reason = fresh.Run(masthead, text, [&] {
            PlatformStoragePathSetup();
            testsupport::WriteWholeFile(OptionsManager::The().GetRevocationLocation().FullPathName(), row.bytes);
        });
        EXPECT_EQ(21, reason) << "start-up went on to the masthead";
        const auto stored = [&](const char* name) {
            return fresh.Config().Stored(testconfig::cGlobalSection, name).value_or("none");
        };
        EXPECT_EQ(row.failed ? "5" : "4", stored("Revocation_Read_OpenSSLError")) << "counted on from the stored value";
        EXPECT_EQ(row.zeros ? "1" : "none", stored("Revocation_Read_ZerosError"));
        EXPECT_EQ(row.zeros, fresh.Logged("Revocation_Read_ZerosError:Revocation file filled with zeros"))
            << fresh.LogText();
        EXPECT_EQ(row.failed, fresh.Logged("Revocation_Read_OpenSSLError:"));
    }
}

}  // namespace
