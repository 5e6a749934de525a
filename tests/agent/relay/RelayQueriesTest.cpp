// The relay queries against the test relay's registration service, its
// answers scripted per case; the request targets are split with Python's
// urllib.parse.
#include "agent/relay/RelayQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/downloads/DownloadConfiguration.h"
#include "agent/relay/DownloadsAvailable.h"
#include "formats/url/URLInfo.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/options/OptionsManager.h"
#include "support/ClientLogEntries.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

std::string Header(const std::string& name, const std::string& value) {
    return "[\"" + testsupport::JsonEscape(name) + "\", \"" + testsupport::JsonEscape(value) + "\"]";
}

// One scripted answer with these headers (JSON text of the pairs).
std::string Answer(const std::vector<std::string>& headers, int status = 200, const std::string& body = "") {
    std::string list;
    for (const std::string& header : headers) list += (list.empty() ? "" : ", ") + header;
    return "{\"status\": " + std::to_string(status) + ", \"headers\": [" + list + "], \"body\": \"" +
           testsupport::JsonEscape(body) + "\"}";
}

class RelayQueries : public testing::Test {
protected:
    static void SetUpTestSuite() { relay = new testsupport::TestRelay({}); }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(relay->Port()); }
    std::string Closed() const { return "127.0.0.1:" + std::to_string(closedPort); }
    std::string QueryUrl(const std::string& address, const std::string& type) const {
        return "http://" + address + "/cgi-bin/quellport/clientregister.exe?RequestType=" + type;
    }
    // The client log lines of the queries written since the last call.
    std::vector<std::string> NewLogEntries(const char* prefix) {
        std::vector<std::string> all = testsupport::ClientLogEntries();
        std::vector<std::string> fresh;
        for (size_t i = seenLog; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0) fresh.push_back(all[i]);
        seenLog = all.size();
        return fresh;
    }
    // The last request the relay logged, split by urllib.parse.
    std::string LastRequestFields() const {
        const std::vector<testsupport::RelayLogEntry> log = relay->Log();
        if (log.empty()) return "";
        const testsupport::ProcessResult split =
            testsupport::RunPython("agent/relay/query_fields.py", {}, log.back().path + "\n");
        return split.output.substr(0, split.output.find('\n'));
    }

    static testsupport::TestRelay* relay;
    testsupport::TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    const std::string siteText = "http://127.0.0.1:" + std::to_string(relay->Port()) + "/sites/actionsite";
    URLInfo siteUrl{ConstData(siteText.c_str())};
    int closedPort = testsupport::FreeLoopbackPort();
    size_t seenLog = 0;
};

testsupport::TestRelay* RelayQueries::relay = nullptr;

TEST_F(RelayQueries, VersionSaysWhetherARelayServesThisDeployment) {
    struct Row {
        const char* what;
        std::string answer;  // empty: the closed port
        bool result, downloads, control;
        std::string said;
    };
    const std::string status = Header("x-tavrel-itclient-status", "1");
    std::string shouted = siteText;
    for (char& c : shouted) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const std::vector<Row> rows = {
        {"status without a gather URL: downloads only", Answer({status}), true, true, false,
         "Downloads = true, Control = false"},
        {"the site URL in other letter case: control", Answer({status, Header("x-kestle-site-gather-url", shouted)}),
         true, true, true, "Downloads = true, Control = true"},
        {"another deployment's gather URL",
         Answer({status, Header("x-kestle-site-gather-url", "http://elsewhere.example/sites/actionsite")}), false,
         false, false, "Mismatched gather url"},
        {"no status header", Answer({Header("x-kestle-site-gather-url", siteText)}), false, false, false,
         "GetURL failed"},
        {"a server error with a status header", Answer({status}, 500), false, false, false, "GetURL failed"},
        {"nobody listening", "", false, false, false, "GetURL failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string address = row.answer.empty() ? Closed() : Address();
        if (!row.answer.empty()) relay->ScriptQueries("\"Version\": " + row.answer);
        bool downloads = !row.downloads;
        bool control = !row.control;
        EXPECT_EQ(GetRelayInfo(ConstData(address.c_str()), siteUrl, downloads, control), row.result);
        EXPECT_EQ(downloads, row.downloads);
        EXPECT_EQ(control, row.control);
        EXPECT_EQ(NewLogEntries("GetRelayInfo"),
                  (std::vector<std::string>{"GetRelayInfo: checking '" + QueryUrl(address, "Version") + "'",
                                            "GetRelayInfo: " + row.said}));
        if (!row.answer.empty()) {
            EXPECT_EQ(LastRequestFields(), "/cgi-bin/quellport/clientregister.exe RequestType=Version");
        }
    }
    bool downloads = true, control = true;
    EXPECT_FALSE(GetRelayInfo(ConstData(""), siteUrl, downloads, control));
    EXPECT_FALSE(downloads || control);
    EXPECT_TRUE(NewLogEntries("GetRelayInfo").empty());
}

TEST_F(RelayQueries, TheComputerIdIsADecimalNumberOrNothing) {
    struct Row {
        const char* what;
        std::string answer;
        uint32_t id;
        std::vector<std::string> said;
    };
    const char* name = "x-tavrel-itclient-getcomputerid-result";
    const std::vector<Row> rows = {
        {"a number", Answer({Header(name, "4711")}), 4711, {"id = 4711"}},
        {"the largest", Answer({Header(name, "4294967295")}), 4294967295u, {"id = 4294967295"}},
        {"junk reads 0", Answer({Header(name, "12ab")}), 0, {"id = 12ab"}},
        {"too large reads 0", Answer({Header(name, "4294967296")}), 0, {"id = 4294967296"}},
        {"no header", Answer({}), 0, {"Missing computer id header"}},
        {"nobody listening", "", 0, {"GetURL failed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string address = row.answer.empty() ? Closed() : Address();
        if (!row.answer.empty()) relay->ScriptQueries("\"GetComputerID\": " + row.answer);
        EXPECT_EQ(GetIdOfRelay(ConstData(address.c_str()), siteUrl), row.id);
        std::vector<std::string> expected{"GetIdOfRelay: checking '" + QueryUrl(address, "GetComputerID") + "'"};
        for (const std::string& line : row.said) expected.push_back("GetIdOfRelay: " + line);
        EXPECT_EQ(NewLogEntries("GetIdOfRelay"), expected);
        if (!row.answer.empty()) {
            EXPECT_EQ(LastRequestFields(), "/cgi-bin/quellport/clientregister.exe RequestType=GetComputerID");
        }
    }
    EXPECT_EQ(GetIdOfRelay(ConstData(""), siteUrl), 0u);
    EXPECT_EQ(NewLogEntries("GetIdOfRelay"), std::vector<std::string>{"GetIdOfRelay: Empty address"});
}

TEST_F(RelayQueries, OnlyAnExplicitNoClearsADescendant) {
    struct Row {
        const char* what;
        std::string answer;
        bool descendant;
        std::string said;
    };
    const char* name = "x-tavrel-itclient-isdescendant-result";
    const std::vector<Row> rows = {
        {"false", Answer({Header(name, "false")}), false, "returning false"},
        {"FALSE in capitals", Answer({Header(name, "FALSE")}), false, "returning false"},
        {"true", Answer({Header(name, "true")}), true, "returning true"},
        {"anything else", Answer({Header(name, "no")}), true, "returning true"},
        {"no header", Answer({}), true, "Missing decendant header"},
        {"refused by the relay", Answer({Header(name, "false")}, 403), true, "GetURL failed"},
    };
    const std::string url = "http://127.0.0.1:" + std::to_string(relay->Port()) +
                            "/cgi-bin/quellport/clientregister.exe?RequestType=IsDescendant&ComputerID=77";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        relay->ScriptQueries("\"IsDescendant\": " + row.answer);
        EXPECT_EQ(IsDencendant(77, siteUrl), row.descendant);
        EXPECT_EQ(NewLogEntries("IsDencendant"),
                  (std::vector<std::string>{"IsDencendant: checking '" + url + "'", "IsDencendant: " + row.said}));
        EXPECT_EQ(LastRequestFields(), "/cgi-bin/quellport/clientregister.exe RequestType=IsDescendant ComputerID=77");
    }
    // No local relay at all: the connection is refused.
    const std::string lonely = "http://127.0.0.1:" + std::to_string(closedPort) + "/sites/actionsite";
    EXPECT_TRUE(IsDencendant(5, URLInfo(ConstData(lonely.c_str()))));
    EXPECT_EQ(NewLogEntries("IsDencendant").back(), "IsDencendant: GetURL failed");
}

TEST_F(RelayQueries, DownloadChecksGoOnOnlyAfterServerErrors) {
    RelayConfigurationOverride relayConfiguration;
    for (const char* setting : {"_ZIVClient_Download_Direct", "_ZIVClient_Download_MirrorBypass"})
        SetSettingValueBoolean(setting, false);
    SetSettingValueBoolean("_ZIVClient_Download_DirectOnFail", true);
    OptionsManager& options = OptionsManager::The();
    options.SetDownloadsFromControlServer(false);
    options.SetMirrorDownloadUrl(Stringy());
    const std::string base = relay->URL("");
    options.SetPrimaryDownloadRelayUrl(Stringy((base + "/first").c_str()));
    options.SetSecondaryDownloadRelayUrl(Stringy((base + "/second").c_str()));
    struct Row {
        const char* what;
        std::string first, second;
        bool available;
        std::string source;
    };
    const std::vector<Row> rows = {
        {"503 lets the next relay be asked", Answer({}, 503), Answer({}, 200, "1"), true, base + "/second"},
        {"404 stops the search, direct-on-fail not taken", Answer({}, 404), Answer({}, 200, "1"), false, ""},
        {"a one-byte body is available", Answer({}, 200, "x"), Answer({}, 200, "1"), true, base + "/first"},
        {"two bytes are not, and stop the search", Answer({}, 200, "xy"), Answer({}, 200, "1"), false, ""},
        {"server errors only: direct-on-fail", Answer({}, 503), Answer({}, 500, "1"), true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        relay->ScriptQueries("\"downloads\": {\"/first/9/0\": " + row.first + ", \"/second/9/0\": " + row.second + "}");
        DownloadConfiguration configuration;
        EXPECT_EQ(DownloadsAvailable(9, configuration), row.available);
        if (row.available) {
            EXPECT_EQ(std::string(configuration.GetMirrorUrl().CString()), row.source);
        }
    }
}

}  // namespace
