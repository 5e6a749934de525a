// Fetch-now downloads (download now, download now as): the command starts
// its thread and returns, the thread fetches from a real HTTP peer on the
// loopback (tests/transport/http_test_server.py on a free port), and
// CleanUp, called once the thread reported finished, writes the result.
// Built with ThreadSanitizer too: the command state passes between the two
// threads only as the running action passes it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/script/ActionShellCommand.h"
#include "actions/script/ThreadCommandState.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/TestConfigFile.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/PortableThread.h"
#include "sites/Site.h"
#include "support/ClientLogEntries.h"
#include "support/HttpTestPeers.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ClientLogEntries;
using testsupport::ClientLogHas;

class DownloadCommandThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_config.SetSetting("_ZIVClient_Download_LimitBytesPerSecond", "5000");
        m_config.SetSetting("_ZIVClient_Download_ThrottleGroup", "lab");
        m_config.Write();
        m_command = std::make_unique<ActionShellCommand>(42, 0, &m_site, 123, m_configuration, m_parameters,
                                                         m_downloads);
        m_command->SetSiteFolderPath(&m_siteFolder);
        std::filesystem::create_directories(m_siteFolder.CString());
    }

    // Reads the line and runs it as the running action does: Execute, then,
    // when it started a thread, wait for the thread, let it go and CleanUp.
    // The result of the line; started tells whether a thread ran.
    bool RunLine(const std::string& line, bool& started) {
        m_line = line;
        ConstData script(m_line);
        EXPECT_TRUE(m_command->GetCommand(script));
        PortableThread* thread = nullptr;
        bool paused = false;
        uint32_t seconds = 0;
        bool force = false;
        ConstData rest;
        uint32_t lines = 0;
        ActionShellCommand::ExecuteContext context{thread, paused, seconds, force, false, rest, lines};
        started = false;
        if (!m_command->Execute(context)) return false;
        if (!thread) return true;
        started = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!thread->Completed()) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the download thread did not finish";
                thread->Abandon();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        thread->Abandon();
        return m_command->CleanUp();
    }

    std::string Target(const std::string& name) const {
        return StoragePath::SiteDownloadLocation(FileLocation(m_siteFolder.CString())).FullPathName() +
               std::string("/") + name;
    }
    std::string EventMessages() const {
        return std::filesystem::exists(m_events) ? testsupport::ReadWholeFile(m_events) : std::string();
    }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    std::string m_events = m_dir / "events.txt";
    testsupport::EMsgOverride m_emsg{10, m_events};
    testconfig::TestConfigFile m_config;
    Site m_site{"S", "http://relay.example/s"};
    Stringy m_siteFolder{StoragePath::SiteAdviceLocation("S").FullPathName()};
    DownloadConfiguration m_configuration;
    ActionParameterTable m_parameters;
    DownloadList m_downloads;
    std::unique_ptr<ActionShellCommand> m_command;
    std::string m_line;
};

TEST_F(DownloadCommandThreadTest, FetchNowRunsOnItsThreadAndCleanUpLogsTheSuccess) {
    testsupport::HttpTestServer server;
    const std::string url = server.URL("/echo");
    // The download folder does not exist yet, and an old file of the name
    // is replaced.
    bool started = false;
    ASSERT_FALSE(std::filesystem::exists(Target("")));
    EXPECT_TRUE(RunLine("DOWNLOAD NOW AS echo.txt " + url, started));
    EXPECT_TRUE(started);
    const std::string request = testsupport::ReadWholeFile(Target("echo.txt"));
    EXPECT_EQ(request.rfind("GET /echo ", 0), 0u) << request;
    EXPECT_NE(request.find("User-Agent: (Tavrel ZIVClient 7.1.8.13)\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("x-ziv-download-bytespersecond:5000\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("x-ziv-download-throttlegroup:lab\r\n"), std::string::npos) << request;
    EXPECT_TRUE(ClientLogHas("Command succeeded download now as echo.txt " + url + " (kestle 0)"));
    EXPECT_EQ(ThreadCommandState::The().downloadedLength, request.size());
    EXPECT_NE(EventMessages().find("DownloadCommandCleanup: "), std::string::npos);

    testsupport::WriteWholeFile(Target("echo"), std::string(100000, 'o'));
    EXPECT_TRUE(RunLine("download save now " + url, started));
    EXPECT_TRUE(started);
    EXPECT_EQ(testsupport::ReadWholeFile(Target("echo")).rfind("GET /echo ", 0), 0u);
    EXPECT_TRUE(ClientLogHas("Command succeeded download save now " + url + " (kestle 0)"));
}

TEST_F(DownloadCommandThreadTest, FailedFetchesLeaveNoTargetAndSayWhy) {
    testsupport::HttpTestServer server;
    struct Row {
        std::string path;
        std::string detail;
    } rows[] = {
        // Shorter than its announced length: 60 of 100 bytes.
        {"/truncated", "Canceled"},
        {"/status/404", "Can't download file '"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        testsupport::WriteWholeFile(Target("f.bin"), "old");
        const std::string line = "download now as f.bin " + server.URL(row.path);
        bool started = false;
        EXPECT_FALSE(RunLine(line, started));
        EXPECT_TRUE(started);
        EXPECT_FALSE(std::filesystem::exists(Target("f.bin")));
        const std::vector<std::string> entries = ClientLogEntries();
        ASSERT_FALSE(entries.empty());
        EXPECT_NE(entries.back().find("Command failed (" + row.detail), std::string::npos) << entries.back();
        EXPECT_NE(entries.back().find(") " + line + " (kestle 0)"), std::string::npos) << entries.back();
    }
}

TEST_F(DownloadCommandThreadTest, CredentialsInTheURLNeverReachTheLogOrTheEvents) {
    testsupport::HttpTestServer server;
    const std::string hidden = "http://***@127.0.0.1:" + std::to_string(server.Port()) + "/echo";
    const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/echo";
    bool started = false;
    // Our transport takes no credentials from a URL: the fetch fails, and
    // the failure is where the URL is shown most.
    EXPECT_FALSE(RunLine("download now as g.bin " + url, started));
    EXPECT_TRUE(started);
    EXPECT_TRUE(ClientLogHas("Command failed (Can't download file '"));
    EXPECT_TRUE(ClientLogHas(") download now as g.bin " + hidden + " (kestle 0)"));
    for (const std::string& entry : ClientLogEntries()) EXPECT_EQ(entry.find("secret"), std::string::npos) << entry;
    const std::string events = EventMessages();
    EXPECT_NE(events.find("Download error: "), std::string::npos) << events;
    EXPECT_NE(events.find(hidden), std::string::npos) << events;
    EXPECT_EQ(events.find("secret"), std::string::npos) << events;
}

TEST_F(DownloadCommandThreadTest, AnOldTargetThatCannotBeRemovedFailsTheLine) {
    testsupport::HttpTestServer server;
    // A folder with a file in it stands where the download would go.
    std::filesystem::create_directories(Target("busy"));
    testsupport::WriteWholeFile(Target("busy") + "/inside", "x");
    bool started = false;
    const std::string line = "download now as busy " + server.URL("/echo");
    EXPECT_FALSE(RunLine(line, started));
    EXPECT_TRUE(started);
    EXPECT_TRUE(ClientLogHas("Command failed (Can't remove local file '" + Target("busy") + "') " + line));
    EXPECT_TRUE(server.Log().empty());
    EXPECT_TRUE(std::filesystem::exists(Target("busy") + "/inside"));
}

TEST_F(DownloadCommandThreadTest, AStopOfTheAgentEndsTheFetch) {
    testsupport::HttpTestServer server;
    // The kill flag is set once and never cleared in the agent; the test puts it back.
    ThreadKiller::m_kill.store(true);
    ScopeExit clear([] { ThreadKiller::m_kill.store(false); });
    bool started = false;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunLine("download now as s.bin " + server.URL("/stall"), started));
    EXPECT_TRUE(started);
    // The server holds the answer back for 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(Target("s.bin")));
    EXPECT_TRUE(ClientLogHas("Command failed ("));
}

}  // namespace
