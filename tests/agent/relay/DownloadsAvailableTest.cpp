// The relay availability query against real peers on loopback: nginx
// publishing action folders the way a relay's download service does, the
// Python test server answering 404 or 500, and a port nobody listens on.
#include "agent/relay/DownloadsAvailable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "agent/hooks/DownloadRelayHooks.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/HttpTestPeers.h"
#include "support/PeerProcess.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/Transport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

constexpr uint64_t cAvailable = 0x0000000500000007ull;    // 21474836487: "/0" is one byte
constexpr uint64_t cTwoBytes = 0x0000000500000008ull;     // 21474836488: "/0" is two bytes
const std::string cAvailableText = "21474836487";

std::string Text(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

// The relay, its download service and the failing sources, started once per
// test and stopped when it ends, also when it fails.
class DownloadsAvailableQuery : public testing::Test {
protected:
    DownloadsAvailableQuery() {
        const std::string folder = published / "quellmirror/downloads/";
        std::filesystem::create_directories(folder + std::to_string(cAvailable));
        std::filesystem::create_directories(folder + std::to_string(cTwoBytes));
        WriteWholeFile(folder + std::to_string(cAvailable) + "/0", "1");
        WriteWholeFile(folder + std::to_string(cAvailable) + "/1", "the action's first file");
        WriteWholeFile(folder + std::to_string(cTwoBytes) + "/0", "12");
        nginx = std::make_unique<testsupport::NginxServer>(published.Path());
        for (const char* name : {"_ZIVClient_Download_Direct", "_ZIVClient_Download_DirectOnFail",
                                 "_ZIVClient_Download_MirrorBypass"}) {
            SetSettingValueBoolean(name, false);
        }
        OptionsManager& options = OptionsManager::The();
        options.SetDownloadsFromControlServer(false);
        options.SetMirrorDownloadUrl(Stringy());
    }

    std::string Relay() const { return nginx->URL("/quellmirror/downloads"); }
    std::string NotFound() const { return server.URL("/status/404"); }
    std::string ServerError() const { return server.URL("/status/500"); }
    std::string Unreachable() const { return "http://127.0.0.1:" + std::to_string(closedPort) + "/quellmirror/downloads"; }

    static void Sources(const std::string& primary, const std::string& secondary, const std::string& mirror) {
        OptionsManager& options = OptionsManager::The();
        options.SetPrimaryDownloadRelayUrl(Stringy(primary.c_str()));
        options.SetSecondaryDownloadRelayUrl(Stringy(secondary.c_str()));
        options.SetMirrorDownloadUrl(Stringy(mirror.c_str()));
    }
    // The query's log entries written since the last call (run control
    // writes its own).
    std::vector<std::string> NewLogEntries() {
        std::vector<std::string> all = testsupport::ClientLogEntries();
        std::vector<std::string> fresh;
        for (size_t i = std::min(seenLog, all.size()); i < all.size(); ++i) {
            if (all[i].rfind("DownloadsAvailable", 0) == 0) fresh.push_back(all[i]);
        }
        seenLog = all.size();
        return fresh;
    }
    std::string Events() const {
        try {
            return ReadWholeFile(dir / "events.txt");
        } catch (...) {
            return "";
        }
    }
    static std::string Checking(const std::string& base, uint64_t id) {
        return "DownloadsAvailable: checking for '" + base + "/" + std::to_string(id) + "/0'";
    }
    static std::string Said(bool yes, uint64_t id) {
        return std::string("DownloadsAvailable: ") + (yes ? "true" : "false") + " (action id " + std::to_string(id) + ")";
    }
    // No temporary body is left in the data folder.
    void ExpectNoTemporaryFiles() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path())) {
            EXPECT_EQ(entry.path().filename().string().rfind("__itc", 0), std::string::npos) << entry.path();
        }
    }

    testsupport::TempDir dir;
    testsupport::TempDir data;
    testsupport::TempDir published;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{data.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{100, dir / "events.txt"};
    RelayConfigurationOverride relayConfiguration;
    testsupport::UIQueuesOverride queues;
    std::unique_ptr<testsupport::NginxServer> nginx;
    testsupport::HttpTestServer server;
    int closedPort = testsupport::FreeLoopbackPort();
    size_t seenLog = 0;
};

TEST_F(DownloadsAvailableQuery, SourcesAreAskedInOrderUntilADefiniteAnswer) {
    struct Row {
        const char* what;
        std::string primary, secondary, mirror;
        bool bypass, directOnFail;
        uint64_t id;
        std::vector<std::string> asked;  // the bases asked, in order
        bool available;
        std::string chosen;  // the mirror stored; empty: the files' own URLs
    };
    const std::vector<Row> rows = {
        {"unreachable and 500 go on to the masthead mirror", Unreachable(), ServerError(), Relay(), false, false,
         cAvailable, {Unreachable(), ServerError(), Relay()}, true, Relay()},
        {"the primary that holds the files is the only one asked", Relay(), ServerError(), NotFound(), false, false,
         cAvailable, {Relay()}, true, Relay()},
        {"a 404 ends the search, also with direct-on-fail", NotFound(), Relay(), Relay(), false, true, cAvailable,
         {NotFound()}, false, ""},
        {"a body of two bytes is a definite no", Relay(), Relay(), Relay(), false, true, cTwoBytes, {Relay()}, false,
         ""},
        {"only failures: direct-on-fail takes the files' own URLs", ServerError(), Unreachable(), ServerError(), false,
         true, cAvailable, {ServerError(), Unreachable(), ServerError()}, true, ""},
        {"only failures without direct-on-fail", "", Unreachable(), "", false, false, cAvailable, {Unreachable()},
         false, ""},
        {"the bypassed mirror is not asked", "", ServerError(), Relay(), true, false, cAvailable, {ServerError()},
         false, ""},
        {"nothing to ask, direct-on-fail", "", "", "", false, true, cAvailable, {}, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sources(row.primary, row.secondary, row.mirror);
        SetSettingValueBoolean("_ZIVClient_Download_MirrorBypass", row.bypass);
        SetSettingValueBoolean("_ZIVClient_Download_DirectOnFail", row.directOnFail);
        DownloadConfiguration configuration;
        configuration.SetMirrorUrl(Stringy("http://stale.example/x"), 99);
        const std::string eventsBefore = Events();

        EXPECT_EQ(DownloadsAvailable(row.id, configuration), row.available);

        std::vector<std::string> expected;
        for (size_t i = 0; i < row.asked.size(); ++i) {
            expected.push_back(Checking(row.asked[i], row.id));
            const bool yes = row.available && i + 1 == row.asked.size() && !row.chosen.empty();
            expected.push_back(Said(yes, row.id));
        }
        EXPECT_EQ(NewLogEntries(), expected);
        if (row.available) {
            EXPECT_EQ(Text(configuration.GetMirrorUrl()), row.chosen);
            EXPECT_EQ(configuration.GetMirrorId(), row.chosen.empty() ? 0u : row.id);
        }
        const std::string events = Events().substr(eventsBefore.size());
        const std::string action = "ActionDebugMessage (action " + std::to_string(row.id) + " ) ";
        size_t yes = 0, no = 0;
        for (size_t at = 0; (at = events.find(action + "DownloadAvailable(true)", at)) != std::string::npos; ++at) ++yes;
        for (size_t at = 0; (at = events.find(action + "DownloadAvailable(false)", at)) != std::string::npos; ++at) ++no;
        const size_t yesExpected = row.available && !row.chosen.empty() ? 1 : 0;
        EXPECT_EQ(yes, yesExpected);
        EXPECT_EQ(no, row.asked.size() - yesExpected);
    }
    ExpectNoTemporaryFiles();
}

TEST_F(DownloadsAvailableQuery, TheChosenMirrorServesTheActionsFiles) {
    Sources(ServerError(), Relay(), "");
    DownloadConfiguration configuration;
    ASSERT_TRUE(DownloadsAvailable(cAvailable, configuration));
    Stringy source;
    configuration.ResetSourceList();
    ASSERT_TRUE(configuration.GetNextSource(source, 1, Stringy("http://origin.example/file.bin"), Stringy(),
                                            Stringy()));
    EXPECT_EQ(Text(source), Relay() + "/" + cAvailableText + "/1");
    HeaderHandler headers("test");
    AuthenticationHandler credentials;
    int reserved = 0;
    ASSERT_TRUE(Transport::GetURL(URL(source.AsConstData()), FileLocation((dir / "first").c_str()), reserved, headers,
                                  credentials, nullptr, nullptr, nullptr)
                    .GetSuccess());
    EXPECT_EQ(ReadWholeFile(dir / "first"), "the action's first file");
    EXPECT_NE(server.WaitForLog(1).at(0).path.find("/status/500/" + cAvailableText + "/0"), std::string::npos);
}

TEST_F(DownloadsAvailableQuery, DirectSettingAsksNobody) {
    Sources(Relay(), Relay(), Relay());
    SetSettingValueBoolean("_ZIVClient_Download_Direct", true);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(Stringy("http://stale.example/x"), 99);
    EXPECT_TRUE(DownloadsAvailable(cTwoBytes, configuration));
    EXPECT_EQ(Text(configuration.GetMirrorUrl()), "");
    EXPECT_EQ(configuration.GetMirrorId(), 0u);
    EXPECT_TRUE(NewLogEntries().empty());
}

TEST_F(DownloadsAvailableQuery, ALocalRelayIsTheOnlySource) {
    OptionsManager& options = OptionsManager::The();
    options.SetActionSiteInfo(ConstData("http"), ConstData("site.example:52311"), 52311);
    SetSettingValueBoolean("_ZIVClient_Download_DirectOnFail", true);
    Sources(Relay(), Relay(), Relay());

    // The local relay's download service is nginx's.
    options.SetConfiguration(false, Stringy(("127.0.0.1:" + std::to_string(nginx->Port())).c_str()));
    Stringy local;
    options.BuildLocalDownloadRelayUrl(local);
    ASSERT_EQ(Text(local), Relay());
    DownloadConfiguration configuration;
    EXPECT_TRUE(DownloadsAvailable(cAvailable, configuration));
    EXPECT_EQ(Text(configuration.GetMirrorUrl()), Relay());
    EXPECT_EQ(configuration.GetMirrorId(), cAvailable);
    EXPECT_EQ(NewLogEntries(), (std::vector<std::string>{Checking(Relay(), cAvailable), Said(true, cAvailable)}));

    // A local relay that cannot be reached: no other source, no direct fetch.
    options.SetConfiguration(false, Stringy(("127.0.0.1:" + std::to_string(closedPort)).c_str()));
    options.BuildLocalDownloadRelayUrl(local);
    EXPECT_FALSE(DownloadsAvailable(cAvailable, configuration));
    EXPECT_EQ(NewLogEntries(), (std::vector<std::string>{Checking(Unreachable(), cAvailable),
                                                          Said(false, cAvailable)}));
}

TEST_F(DownloadsAvailableQuery, AnUnregisteredAgentAsksNobody) {
    Sources(Relay(), "", "");
    ControlManager::The().RunUnregistered(true);
    DownloadConfiguration configuration;
    EXPECT_FALSE(DownloadsAvailable(cAvailable, configuration));
    SetSettingValueBoolean("_ZIVClient_Download_DirectOnFail", true);
    EXPECT_TRUE(DownloadsAvailable(cAvailable, configuration));
    EXPECT_EQ(Text(configuration.GetMirrorUrl()), "");
    ControlManager::The().Registered();
    EXPECT_TRUE(NewLogEntries().empty());
}

TEST_F(DownloadsAvailableQuery, CredentialsInASourceURLAreNotLogged) {
    const std::string withCredentials = "http://agent:s3cret@127.0.0.1:" + std::to_string(nginx->Port()) +
                                        "/quellmirror/downloads";
    Sources(withCredentials, "", "");
    DownloadConfiguration configuration;
    DownloadsAvailable(cAvailable, configuration);
    const std::vector<std::string> entries = NewLogEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "DownloadsAvailable: checking for 'http://***@127.0.0.1:" +
                                   std::to_string(nginx->Port()) + "/quellmirror/downloads/" + cAvailableText + "/0'");
    for (const std::string& entry : entries) EXPECT_EQ(entry.find("s3cret"), std::string::npos) << entry;
    EXPECT_EQ(Events().find("s3cret"), std::string::npos);
}

TEST_F(DownloadsAvailableQuery, ThePendingListReachesTheRelayOnceInstalled) {
    HookOverride<DownloadRelayHooks> hooks;
    ActionManagerOverride actions;
    InstallDownloadRelayHooks();
    Sources(Relay(), "", "");
    const Instant now = Instant::Now();
    DownloadConfiguration configuration;
    EXPECT_FALSE(ActionManager::The().DownloadsAvailable(cTwoBytes, configuration, now));
    EXPECT_FALSE(ActionManager::The().DownloadsAvailable(cTwoBytes, configuration, now + TimeInterval::Seconds(60)));
    EXPECT_EQ(NewLogEntries(), (std::vector<std::string>{Checking(Relay(), cTwoBytes), Said(false, cTwoBytes)}));
    EXPECT_TRUE(ActionManager::The().DownloadsAvailable(cAvailable, configuration, now));
    EXPECT_EQ(Text(configuration.GetMirrorUrl()), Relay());
}

}  // namespace
