// Registration against the test relay's registration service, scripted per
// test: the request's fields as the relay's own parser (Python's parse_qsl)
// reads them, the answer's refusals, format errors, identity and versions,
// the report sequence reconciliation against the real report manager and
// measure log, and the apparent server date with the clock setter and the
// sleeps as seams. No test sets the machine's clock or waits.
#include "agent/relay/InnerRelaySelector.h"
#include "agent/relay/RegistrationManager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "agent/hooks/ReportingHooks.h"
#include "agent/relay/RegistrationRequest.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "formats/url/URL.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/languages/TextToTime.h"
#include "reporting/ReportingHooks.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "reporting/usage/MeasureRecord.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/connection/HostLookup.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunPython;
using testsupport::TestRelay;

constexpr const char* cServicePath = "/cgi-bin/quellport/clientregister.exe";
constexpr int64_t cSecond = 1000000;

// ---- the seams ----

// The process's clock in these tests: it moves only when a test moves it;
// the sleeps (run control's) are recorded.
SimulatedClock gClock;
std::vector<int> Sleeps() { return gClock.SleepCalls(); }
std::vector<Instant> gClockSetTo;
bool gClockSetAnswer = true;
bool RecordClockSet(Instant time) {
    gClockSetTo.push_back(time);
    return gClockSetAnswer;
}

// One scripted answer as JSON: status, headers and body.
std::string Answer(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body = "",
                   int status = 200) {
    std::string json = "{\"status\": " + std::to_string(status) + ", \"headers\": [";
    for (size_t i = 0; i < headers.size(); ++i) {
        if (i) json += ", ";
        json += "[\"" + testsupport::JsonEscape(headers[i].first) + "\", \"" +
                testsupport::JsonEscape(headers[i].second) + "\"]";
    }
    return json + "], \"body\": \"" + testsupport::JsonEscape(body) + "\"}";
}

std::string Text(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

struct Field {
    std::string name, value, form;
    bool operator==(const Field&) const = default;
};

// The query's fields as the relay's parser reads them.
std::vector<Field> ParseQuery(const std::string& query) {
    const testsupport::ProcessResult parsed = RunPython("agent/relay/registration_query.py", {query});
    EXPECT_EQ(parsed.exitCode, 0) << query;
    std::vector<Field> fields;
    size_t start = 0;
    for (size_t end; (end = parsed.output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = parsed.output.substr(start, end - start);
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        fields.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return fields;
}

class Registration : public testing::Test {
protected:
    ClockOverride m_clock{gClock};
    static void SetUpTestSuite() { relay = std::make_unique<TestRelay>(std::vector<testsupport::RelaySite>{}); }
    static void TearDownTestSuite() { relay.reset(); }

    void SetUp() override {
        gClock.SetNow(Instant(1767225600 * cSecond));
        gClock.SetElapsed(TimeMark(5000 * 1000));
        gClock.ForgetSleeps();
        gClock.OnSleep(nullptr);
        // The local clock and the run time move only when a test moves them.
        gClock.SetSleepMovesTime(false);
        gClockSetTo.clear();
        gClockSetAnswer = true;
        RegistrationManager::The().RestartForTesting();
        RegistrationManager::SetSystemClockSetterForTesting(&RecordClockSet);
        savedReports = ReportManager::The().MutableState();
        ReportManager::The().MutableState() = ReportManager::State{};
        ControlManager::The().ClearClientResetPending();
        testsupport::LoadBuiltEngine();
        AdviceListReceiver::context = &engineContext;
        // No interface unless a test gives some: the requests carry no
        // adapter information of the machine the tests run on.
        SetInterfaces("");
        relay->SetRegistrationAnswers("[]");
        seenRequests = relay->Log().size();
    }
    void TearDown() override {
        RegistrationManager::SetSystemClockSetterForTesting(nullptr);
        ReportManager::The().MutableState() = savedReports;
        ControlManager::The().ClearClientResetPending();
    }

    // The engine's world: the machine's IPv4 interfaces.
    void SetInterfaces(const std::string& interfaces) {
        engineContext.SetWorld({{"network.interfaces", interfaces}});
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    }

    std::string Url() const { return relay->URL(cServicePath); }
    bool Register(uint16_t minHops = 255, uint16_t maxHops = 255) {
        refused = false;
        return RegistrationManager::The().Register(Stringy(Url().c_str()), refused, forwardFailed, minHops, maxHops,
                                                   logger);
    }
    // The registration requests since the last call, each as its path with
    // query and its head.
    std::vector<testsupport::RelayLogEntry> NewRequests() {
        std::vector<testsupport::RelayLogEntry> all = relay->Log();
        std::vector<testsupport::RelayLogEntry> fresh;
        for (size_t i = seenRequests; i < all.size(); ++i) {
            if (all[i].path.rfind(cServicePath, 0) == 0) fresh.push_back(all[i]);
        }
        seenRequests = all.size();
        return fresh;
    }
    std::string LastQuery() {
        std::vector<testsupport::RelayLogEntry> requests = NewRequests();
        if (requests.empty()) return "";
        const std::string& path = requests.back().path;
        return path.substr(path.find('?') + 1);
    }
    // The registration's log lines (run control writes its own).
    std::vector<std::string> RegistrationLog() {
        std::vector<std::string> lines;
        for (const std::string& line : testsupport::ClientLogEntries()) {
            if (line.rfind("RegisterOnce:", 0) == 0 || line == "Registered" ||
                line == "Computer id changed, starting client reset")
                lines.push_back(line);
        }
        return lines;
    }

    static std::unique_ptr<TestRelay> relay;

    testsupport::TempDir dir;
    testsupport::TempDir data;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{data.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{100, dir / "events.txt"};
    RelayConfigurationOverride relayConfiguration;
    ListenPortOverride listenPort;
    testsupport::UIQueuesOverride queues;
    testsupport::EvaluationContextOverride evaluationContext;
    testsupport::EngineTestContext engineContext;
    testsupport::TempDir proc;
    ProcessTable table{proc.Path().c_str()};
    ClientMeasureLogger logger{FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                               FileLocation((dir / "measure.tim").c_str()), 300, table};
    ReportManager::State savedReports;
    bool refused = false;
    bool forwardFailed = false;
    size_t seenRequests = 0;
};

std::unique_ptr<TestRelay> Registration::relay;

const std::string cAccept = Answer({{"x-tavrel-itclient-computerid", "4242,0,52311"}});

TEST_F(Registration, AFirstRegistrationSendsEveryFieldInOrderUnencoded) {
    // An invalidation asked while the agent had an id does not survive the
    // loss of the id: a first registration is a plain one with Body 0.
    OptionsManager::The().SetComputerId(99);
    relay->SetRegistrationAnswers("[" + Answer({{"x-tavrel-clientregister-status", "invalid sequence number"}}) +
                                  ", " + cAccept + "]");
    EXPECT_FALSE(Register());
    EXPECT_TRUE(RegistrationManager::The().InvalidateRequested());
    NewRequests();
    OptionsManager::The().SetComputerId(0);
    OptionsManager::The().SetRegistrationCount(41);

    ASSERT_TRUE(Register(3, 255));
    const std::vector<testsupport::RelayLogEntry> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& path = requests[0].path;
    const std::vector<Field> expected = {
        {"RequestType", "RegisterMe", "plain"},  {"ClientVersion", "7.1.8.13", "plain"},
        {"Body", "0", "plain"},                  {"SequenceNumber", "41", "plain"},
        {"MinRelayVersion", "6.0.0.0", "plain"}, {"CanHandleMVPings", "1", "plain"},
        {"MinHops", "3", "plain"},
    };
    EXPECT_EQ(ParseQuery(path.substr(path.find('?') + 1)), expected) << path;
    EXPECT_EQ(OptionsManager::The().GetRegistrationCount(), 42u);
    EXPECT_NE(requests[0].request.find("\r\nUser-Agent: (Tavrel ZIVClient 7.1.8.13)\r\n"), std::string::npos)
        << requests[0].request;
    EXPECT_EQ(Sleeps(), (std::vector<int>{500, 500})) << "each attempt pauses through run control";
    EXPECT_FALSE(RegistrationManager::The().InvalidateRequested());
}

TEST_F(Registration, ANewIdResetsOnlyAnAgentWhoseActionSiteWasGathered) {
    // A new agent's action site was never gathered: its first computer id
    // needs no reset; once the site was gathered, a changed id resets.
    Site* site = new Site(Stringy("ActionSite"), URL(ConstData("http://127.0.0.1:1/actionsite")),
                          SiteType(SiteType::cMasterActionSiteText), Stringy());
    ActionManager::The().SetActionSite(site);
    ScopeExit release([site] {
        ActionManager::The().SetActionSite(nullptr);
        delete site;
    });
    ControlManager::The().ClearClientResetPending();
    OptionsManager::The().SetComputerId(0);
    relay->SetRegistrationAnswers("[" + Answer({{"x-tavrel-itclient-computerid", "81,3,52311"}}) + "]");
    ASSERT_TRUE(Register());
    EXPECT_EQ(OptionsManager::The().ComputerId(), 81u);
    EXPECT_FALSE(ControlManager::The().GetClientResetPending()) << "a never-gathered action site keeps it";

    site->FinishedSync(true);
    relay->SetRegistrationAnswers("[" + Answer({{"x-tavrel-itclient-computerid", "82,3,52311"}}) + "]");
    ASSERT_TRUE(Register());
    EXPECT_TRUE(ControlManager::The().GetClientResetPending());
    ControlManager::The().ClearClientResetPending();
}

TEST_F(Registration, AnInvalidSequenceNumberAsksTheNextAttemptToInvalidate) {
    OptionsManager::The().SetComputerId(1234);
    OptionsManager::The().SetRegistrationCount(17);
    relay->SetRegistrationAnswers("[" + Answer({{"x-tavrel-clientregister-status", "Invalid Sequence Number"}}) +
                                  ", " + Answer({{"x-tavrel-itclient-computerid", "1234,0,52311"}}) + "]");
    EXPECT_FALSE(Register());
    EXPECT_FALSE(refused);
    EXPECT_EQ(RegistrationLog().back(), "RegisterOnce: Server requests invalidation of my computer id.");
    NewRequests();

    ASSERT_TRUE(Register());
    std::vector<Field> fields = ParseQuery(LastQuery());
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(fields[0].value, "InvalidateAndReRegisterMe");
    EXPECT_EQ(fields[2].value, "1234");
    EXPECT_EQ(fields[3].value, "1");
    EXPECT_EQ(OptionsManager::The().GetRegistrationCount(), 2u);

    // Registered again: a plain registration counting on from 2.
    ASSERT_TRUE(Register());
    fields = ParseQuery(LastQuery());
    EXPECT_EQ(fields[0].value, "RegisterMe");
    EXPECT_EQ(fields[3].value, "2");
}

TEST_F(Registration, TheRequestTypeAndRelayVersionFollowTheServerAndTheSettings) {
    struct Row {
        const char* serverVersion;
        bool with51Relays;
        const char* encryption;
        const char* requestType;
        const char* minRelayVersion;
    } rows[] = {
        {"6.0.0.346", false, "", "RegisterMe", "6.0.0.0"},
        {"6.0.0.347", false, "Required", "RegisterMe60", "7.1.1.0"},
        {"6.0.0.347", true, "optional", "RegisterMe", "7.1.1.0"},
        {"", false, "none", "RegisterMe", "6.0.0.0"},
    };
    relay->SetRegistrationAnswers("[" + Answer({{"x-tavrel-itclient-computerid", "5,0,52311"}}) + "]");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.serverVersion);
        OptionsManager::The().SetComputerId(5);
        OptionsManager::The().SetRegistrationServerVersionString(Stringy(row.serverVersion));
        SetSettingValueBoolean("_ZIVClient_RegistrationManager_RegisterWith51Relays", row.with51Relays);
        SetSettingValueString("_ZIVClient_Report_Encryption", row.encryption);
        ASSERT_TRUE(Register(1, 254));
        const std::vector<Field> fields = ParseQuery(LastQuery());
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_EQ(fields[0].value, row.requestType);
        EXPECT_EQ(fields[4].value, row.minRelayVersion);
        EXPECT_EQ(fields[6], (Field{"MinHops", "1", "plain"}));
        EXPECT_EQ(fields[7], (Field{"MaxHops", "254", "plain"}));
    }
}

TEST_F(Registration, RefusalsAndAnswersOutOfFormFailTheAttempt) {
    // The last text that still lies wholly inside the part read, and one
    // that begins ten bytes before its end.
    const std::string inside(RegistrationManager::cMaxBodyBytes - std::strlen("Error: Different Deployment"), 'x');
    const std::string filler(RegistrationManager::cMaxBodyBytes - 10, 'x');
    struct Row {
        const char* what;
        std::string answer;
        bool refused;
        bool forwardFailed;
        std::string logLine;
    };
    const std::string id = "x-tavrel-itclient-computerid";
    const std::vector<Row> rows = {
        {"pre-6.0 relay", Answer({{id, "5,0,52311"}}, "Error: unknown request type"), true, false,
         "RegisterOnce: Attempt to register with RegisterMe60 string led to error.  Assuming pre-6.0 relay and "
         "rejecting."},
        {"another deployment", Answer({{id, "5,0,52311"}}, "junk\nError: Different Deployment\n"), true, false,
         "RegisterOnce: Response indicates relay is part of a different deployment."},
        {"rejected", Answer({{id, "5,0,52311"}, {"x-tavrel-clientregister-status", "relayrejectclient"}}), true,
         false, "RegisterOnce: Server rejects client."},
        {"not forwarded", Answer({{id, "5,0,52311"}}, "Error: (ForwardRegisterMe)"), false, true,
         "RegisterOnce: Attempting to register with '"},
        {"refusal inside the part read",
         Answer({{id, "5,0,52311"}}, inside + "Error: Different Deployment"), true,
         false, "RegisterOnce: Response indicates relay is part of a different deployment."},
        {"id 0", Answer({{id, "0,0,52311"}}), false, false, "RegisterOnce: Bad response format"},
        {"no id", Answer({{id, ",0,52311"}}), false, false, "RegisterOnce: Bad response format"},
        {"port 65535", Answer({{id, "5,0,65535"}}), false, false, "RegisterOnce: Bad response format"},
        {"port 0", Answer({{id, "5,0,0"}}), false, false, "RegisterOnce: Bad response format"},
        {"no third field", Answer({{id, "5,0"}}), false, false, "RegisterOnce: Bad response format"},
        {"no header", Answer({}), false, false, "RegisterOnce: Bad response format"},
        {"server error", Answer({{id, "5,0,52311"}}, "", 500), false, false, "RegisterOnce: GetURL failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OptionsManager::The().SetComputerId(5);
        relay->SetRegistrationAnswers("[" + row.answer + "]");
        forwardFailed = false;
        EXPECT_FALSE(Register());
        EXPECT_EQ(refused, row.refused);
        EXPECT_EQ(forwardFailed, row.forwardFailed);
        const std::vector<std::string> log = RegistrationLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().substr(0, row.logLine.size()), row.logLine);
    }
    EXPECT_EQ(OptionsManager::The().GetServerName(), "") << "a failed attempt stores no identity";

    // A refusal text past the part looked at is not seen: the relay cannot
    // make the agent read an endless body.
    relay->SetRegistrationAnswers("[" + Answer({{id, "5,0,52311"}}, filler + "0123456789Error: Different Deployment") +
                                  "]");
    EXPECT_TRUE(Register());
    EXPECT_FALSE(refused);
}

// Nor can it fill the disk: an answer whose body does not end is cut off
// at cMaxAnswerBytes, the attempt fails, and nothing of it stays behind.
TEST_F(Registration, AnEndlessAnswerIsCutOffAndLeavesNothing) {
    OptionsManager::The().SetComputerId(5);
    relay->SetRegistrationAnswers(
        "[{\"status\": 200, \"headers\": [[\"x-tavrel-itclient-computerid\", \"5,0,52311\"]], \"body\": \"\","
        " \"endless\": true}]");
    EXPECT_FALSE(Register());
    const std::vector<std::string> log = RegistrationLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "RegisterOnce: GetURL failed");
    const std::string data = StoragePath::GetDataLocation().FullPathName();
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        EXPECT_FALSE(entry.is_regular_file() && entry.file_size() > RegistrationManager::cMaxAnswerBytes)
            << entry.path();
        EXPECT_FALSE(entry.path().filename().string().starts_with(std::string(StoragePath::cRESERVED_MARKER) + "irg"))
            << entry.path();
    }
}

TEST_F(Registration, ASuccessfulAnswerStoresIdentityVersionsAndPort) {
    OptionsManager::The().SetComputerId(5);
    relay->SetRegistrationAnswers(
        "[" +
        Answer({{"x-tavrel-itclient-computerid", "77,3,52311"},
                {"x-tavrel-server", "  7 ;Main ; Elsewhere "},
                {"x-tavrel-clientregister-version", "  8.2.1.0 (build 1) beta"},
                {"x-tavrel-localrelay-version", "8.1.0.5 extra"},
                {"x-ziv-wakeonlan-adapterinfo", "00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1"},
                {"x-tavrel-other", "x-tavrel-server: 9;Inner"}}) +
        "]");
    ASSERT_TRUE(Register());
    OptionsManager& options = OptionsManager::The();
    EXPECT_EQ(options.ComputerId(), 77u);
    EXPECT_EQ(options.ListenPort(), 52311);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(options.GetWOLNetInfo().Start()),
                          options.GetWOLNetInfo().Length()),
              "00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1");
    EXPECT_EQ(options.GetServerId(), 7u);
    // The HTTP client hands the header block over lower-cased.
    EXPECT_EQ(options.GetServerName(), "main");
    EXPECT_EQ(options.GetRegistrationServerVersionString(), "8.2.1.0");
    EXPECT_EQ(options.GetRelayVersionString(), "8.1.0.5");
    EXPECT_EQ(Text(RegistrationManager::The().ServerVersion()), "8.2.1.0");
    EXPECT_EQ(Text(options.RelayControlServer()), "127.0.0.1:" + std::to_string(relay->Port()) + "/");
    EXPECT_FALSE(ControlManager::The().IsUnregistered());
    // The id changed and no action site kept it from resetting.
    EXPECT_TRUE(ControlManager::The().GetClientResetPending());
    EXPECT_FALSE(ControlManager::The().GetHardClientResetPending());
    const std::vector<std::string> log = RegistrationLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Computer id changed, starting client reset");
    EXPECT_EQ(log.back(), "Registered");

    // Without a number first the server is unknown; an unchanged id resets nothing.
    ControlManager::The().ClearClientResetPending();
    relay->SetRegistrationAnswers("[" +
                                  Answer({{"x-tavrel-itclient-computerid", "77,3,52311"},
                                          {"x-tavrel-server", "Main"},
                                          {"x-tavrel-localrelay-version", "9.0 "}}) +
                                  "]");
    ASSERT_TRUE(Register());
    EXPECT_EQ(options.GetServerId(), 0u);
    EXPECT_EQ(options.GetServerName(), "");
    EXPECT_EQ(options.GetRegistrationServerVersionString(), "");
    EXPECT_EQ(options.GetRelayVersionString(), "9.0");
    EXPECT_FALSE(ControlManager::The().GetClientResetPending());
}

// The test relay under a name only the resolver seam knows.
bool ResolveTestRelayName(const char* name, in_addr& address) {
    if (std::string(name) != "relay.test") return false;
    address.s_addr = htonl(0x7F000001);
    return true;
}

TEST_F(Registration, TheRelayRegisteredThroughIsTheOneTheListenerTrusts) {
    HostLookupOverride names(&ResolveTestRelayName);
    struct Row {
        const char* what;
        std::string host;
        std::string answer;
        bool registered;
        uint32_t trusted;  // the listener's relay afterwards
    };
    const uint32_t earlier = 0x0A000105;
    const std::vector<Row> rows = {
        {"a dotted address", "127.0.0.1", cAccept, true, 0x7F000001},
        {"a name, as the HTTP client resolves it", "relay.test", cAccept, true, 0x7F000001},
        {"a refusal keeps the relay of the last registration", "127.0.0.1",
         Answer({{"x-tavrel-itclient-computerid", "4242,0,52311"}}, "Error: Different Deployment"), false, earlier},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControlManager::The().Registered(earlier);
        relay->SetRegistrationAnswers("[" + row.answer + "]");
        const std::string url = "http://" + row.host + ":" + std::to_string(relay->Port()) + cServicePath;
        EXPECT_EQ(RegistrationManager::The().Register(Stringy(url.c_str()), refused, forwardFailed, 255, 255, logger),
                  row.registered);
        EXPECT_EQ(ControlManager::The().RegisteredRelayAddress(), row.trusted);
    }
}

// The measure log of report records 1 to 9, a minute apart.
std::string MeasureLogOfReports(uint32_t first, uint32_t last) {
    std::string text;
    for (uint32_t n = first; n <= last; ++n) {
        byte line[MeasureRecord::cMaxShortRecordSize];
        const ConstData record =
            MeasureRecord::MakeShortRecord(Data(line, sizeof line), MeasureRecord::cReportMark,
                                           Instant((1767225600 + 60 * n) * cSecond), n);
        text.append(reinterpret_cast<const char*>(record.Start()), record.Length());
    }
    return text;
}

TEST_F(Registration, TheReportSequenceFollowsTheRelay) {
    enum LogAfter { Untouched, Purged, Emptied };
    struct Row {
        const char* sequenceFields;  // after "77,0,52311"
        uint32_t stored;             // ReportSequenceNumber: the next to send
        uint32_t storedLastFull;
        uint32_t storedAfter;
        bool fullRefresh;
        uint32_t partialStart;  // 0: none
        LogAfter log;
    } rows[] = {
        {"", 7, 0, 7, false, 0, Untouched},
        {",2,3", 7, 0, 7, false, 0, Untouched},       // a fourth field not 0 or 1 is ignored with the rest
        {",1", 7, 0, 7, false, 0, Untouched},         // F without S
        {",1,6", 7, 0, 7, false, 0, Purged},          // S = C: only the purge
        {",1,8", 7, 0, 9, true, 0, Emptied},          // the relay is ahead
        {",1,0", 7, 0, 7, true, 0, Untouched},        // the relay has nothing
        {",1,4", 7, 0, 7, false, 5, Purged},          // behind, no full report known
        {",1,5", 7, 0, 7, false, 6, Purged},          // one behind: the next number is S + 2 already
        {",1,4,3", 7, 2, 7, false, 5, Purged},        // its last full report is newer than ours
        {",1,4,2", 7, 2, 7, false, 0, Purged},        // not newer: nothing asked
        {",0,4", 7, 0, 7, false, 0, Purged},          // F = 0: only the purge
    };
    const std::string logPath = dir / "measure.log";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sequenceFields);
        ReportManager::The().MutableState() = ReportManager::State{};
        OptionsManager& options = OptionsManager::The();
        options.SetComputerId(77);
        options.SetReportSequenceNumber(row.stored);
        options.SetLastFullReportSequenceNumber(row.storedLastFull);
        testsupport::WriteWholeFile(logPath, MeasureLogOfReports(1, 9));
        relay->SetRegistrationAnswers(
            "[" + Answer({{"x-tavrel-itclient-computerid", std::string("77,0,52311") + row.sequenceFields}}) + "]");
        ASSERT_TRUE(Register());
        EXPECT_EQ(options.GetReportSequenceNumber(), row.storedAfter);
        EXPECT_EQ(ReportManager::The().RefreshPending(), row.fullRefresh);
        EXPECT_EQ(ReportManager::The().PartialRefreshPending(), row.partialStart != 0);
        if (row.partialStart != 0) {
            EXPECT_EQ(ReportManager::The().PartialRefreshStart(), row.partialStart);
        }
        const bool exists = access(logPath.c_str(), F_OK) == 0;
        const uint32_t s = row.log == Purged ? std::stoul(std::string(row.sequenceFields).substr(3)) : 0;
        switch (row.log) {
            case Untouched:
                EXPECT_EQ(ReadWholeFile(logPath), MeasureLogOfReports(1, 9));
                break;
            case Purged:
                EXPECT_EQ(ReadWholeFile(logPath), MeasureLogOfReports(s, 9));
                break;
            case Emptied:
                EXPECT_FALSE(exists);
                break;
        }
    }
}

TEST_F(Registration, TheApparentServerDateRunsOnFromTheServersDate) {
    // Before any server date: the local time less the stored shift.
    OptionsManager::The().SetLastKnownClockShift(TimeInterval::Seconds(100));
    RegistrationManager::The().RestartForTesting();
    EXPECT_EQ(RegistrationManager::GetApparentServerDate(), gClock.Now() - TimeInterval::Seconds(100));
    gClock.AdvanceElapsed(TimeInterval::Milliseconds(2500));
    EXPECT_EQ(RegistrationManager::GetApparentServerDate(), gClock.Now() - TimeInterval::Seconds(100) + TimeInterval(2500000));

    // A registration without a date keeps that; a set-clock request is
    // consumed and leaves the clock alone.
    OptionsManager::The().SetComputerId(5);
    relay->SetRegistrationAnswers("[" + Answer({{"x-tavrel-itclient-computerid", "5,0,52311"}}) + "]");
    EXPECT_TRUE(RegistrationManager::SyncToServerTime());
    EXPECT_TRUE(RegistrationManager::The().SetClockRequested());
    EXPECT_TRUE(ControlManager::The().GetForceRegister());
    ASSERT_TRUE(Register());
    EXPECT_FALSE(RegistrationManager::The().SetClockRequested());
    EXPECT_FALSE(ControlManager::The().GetForceRegister());
    EXPECT_TRUE(gClockSetTo.empty());

    // With a date: the date, then the run time since it came, whatever the
    // local clock does meanwhile; the clock is set to whole seconds.
    const Instant serverDate(TextToTime(ConstData("Tue, 06 Jan 2026 10:00:00 +0000")));
    relay->SetRegistrationAnswers("[" +
                                  Answer({{"x-tavrel-itclient-computerid", "5,0,52311"},
                                          {"Date", "Tue, 06 Jan 2026 10:00:00 GMT"}}) +
                                  "]");
    RegistrationManager::SyncToServerTime();
    gClockSetAnswer = false;
    ASSERT_TRUE(Register());
    ASSERT_EQ(gClockSetTo.size(), 1u);
    EXPECT_EQ(gClockSetTo[0], serverDate);
    EXPECT_EQ(OptionsManager::The().GetLastKnownClockShift(), gClock.Now() - serverDate);
    gClock.SetNow(gClock.Now() + TimeInterval::Seconds(3600));
    gClock.AdvanceElapsed(TimeInterval::Milliseconds(1700));
    EXPECT_EQ(RegistrationManager::GetApparentServerDate(), serverDate + TimeInterval(1700000));
    const std::string events = ReadWholeFile(dir / "events.txt");
    EXPECT_NE(events.find("Set time from registration server time + elapsed time"), std::string::npos);
    EXPECT_NE(events.find("Failed to set time"), std::string::npos);

    // A date that does not read is skipped; the earlier one stays.
    relay->SetRegistrationAnswers("[" +
                                  Answer({{"x-tavrel-itclient-computerid", "5,0,52311"}, {"Date", "tomorrow-ish"}}) +
                                  "]");
    ASSERT_TRUE(Register());
    EXPECT_EQ(RegistrationManager::GetApparentServerDate(), serverDate + TimeInterval(1700000));
}

TEST_F(Registration, UseOldIdRunsUnregisteredOnlyWithAnId) {
    OptionsManager::The().SetComputerId(0);
    EXPECT_FALSE(RegistrationManager::The().UseOldId(false));
    OptionsManager::The().SetComputerId(31);
    EXPECT_TRUE(RegistrationManager::The().UseOldId(true));
    EXPECT_TRUE(ControlManager::The().IsUnregistered());
    EXPECT_TRUE(RegistrationManager::IsappLoggingCompatible()) << "unregistered: usage logging on";
    EXPECT_NE(ReadWholeFile(dir / "events.txt").find("Running Unregistered"), std::string::npos);
}

// A stop request is for good, so the registration step meets one in a
// child process of its own.
TEST_F(Registration, TheRegistrationStepGivesUpAtAStop) {
    const int status = testsupport::RunInChild([this] {
        ReportManager::The().MutableState().lastReportFailure = gClock.Now();
        ControlManager::The().SetStopRequest(StopReason(2));
        const bool goOn = RegisterAgent(URL(ConstData("http://relay.example/site")), FileLocation("/nowhere"), true,
                                        logger);
        if (goOn) return 1;
        if (ReportManager::The().LastReportFailure() != Instant::Never()) return 2;
        if (ReadWholeFile(dir / "events.txt").find("RegistrationFailed") == std::string::npos) return 3;
        return Sleeps().empty() ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}

// Every registration attempt of a selection refused: with a stored
// computer id the step lets the agent go on unregistered at once; without
// one it pauses between passes until a stop ends it. In child processes,
// since a stop request and the selector's state last for the process.
bool RefuseEveryAttempt(const Stringy&, bool& relayRefused, bool&, uint16_t, uint16_t, ClientMeasureLogger&) {
    relayRefused = true;
    return false;
}

// A stop once the second pass pause has been slept.
void StopAtTheSecondPause(uint32_t) {
    if (gClock.SleptMilliseconds() >= 2u * RegistrationManager::cPassPauseMilliseconds)
        ControlManager::The().SetStopRequest(StopReason(2));
}

TEST_F(Registration, TheRegistrationStepFallsBackToTheStoredIdOrWaits) {
    const URL site(ConstData("http://relay.example/site"));
    // Each child starts registered, whatever earlier tests of this process left.
    const int withId = testsupport::RunInChild([&] {
        ControlManager::The().Registered();
        InnerRelaySelector::SetRegistrationAttemptForTesting(&RefuseEveryAttempt);
        OptionsManager::The().SetComputerId(31);
        if (!RegisterAgent(site, FileLocation((dir / "site").c_str()), true, logger)) return 1;
        if (!ControlManager::The().IsUnregistered()) return 2;
        return Sleeps().empty() ? 0 : 3;
    });
    EXPECT_EQ(withId, 0);
    const int withoutId = testsupport::RunInChild([&] {
        ControlManager::The().Registered();
        InnerRelaySelector::SetRegistrationAttemptForTesting(&RefuseEveryAttempt);
        gClock.OnSleep(&StopAtTheSecondPause);
        OptionsManager::The().SetComputerId(0);
        if (RegisterAgent(site, FileLocation((dir / "site").c_str()), true, logger)) return 1;
        if (ControlManager::The().IsUnregistered()) return 2;
        // Two pass pauses slept.
        if (gClock.SleptMilliseconds() != 2u * RegistrationManager::cPassPauseMilliseconds) return 3;
        return ReadWholeFile(dir / "events.txt").find("RegistrationFailed") == std::string::npos ? 4 : 0;
    });
    EXPECT_EQ(withoutId, 0);
}

TEST_F(Registration, AdapterPiecesArePercentEncodedAndCounted) {
    const std::string evaluated =
        "00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1,aa:bb_10.0.0.0/8_10.1.2.3_1,c d&e=f_1,"
        "fourth_1,";
    struct Row {
        uint32_t max;
        size_t pieces;
    } rows[] = {{3, 3}, {1, 1}, {9, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.max);
        Stringy url("http://r/x?RequestType=RegisterMe");
        AppendAdapterPieces(url, ConstData(evaluated), row.max);
        const std::string text = Text(url);
        const std::vector<Field> fields = ParseQuery(text.substr(text.find('?') + 1));
        ASSERT_EQ(fields.size(), 1 + row.pieces);
        const Field expected[] = {{"AdapterInfo", "00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1", "quoted"},
                                  {"AdapterInfo", "aa:bb_10.0.0.0/8_10.1.2.3_1", "quoted"},
                                  {"AdapterInfo", "c d&e=f_1", "quoted"},
                                  {"AdapterInfo", "fourth_1", "plain"}};
        for (size_t i = 0; i < row.pieces; ++i) EXPECT_EQ(fields[1 + i], expected[i]);
    }
    // A text after the last comma is no piece.
    Stringy url("u");
    AppendAdapterPieces(url, ConstData("no comma"), 3);
    EXPECT_EQ(Text(url), "u");
}

TEST_F(Registration, OnlyASubnetOverrideReachesTheAdapterExpression) {
    struct Row {
        const char* text;
        bool subnet;
    } rows[] = {
        {"192.168.1.0/24", true}, {"10.0.0.0/0", true},   {"10.0.0.1/32", true},  {"10.0.0.0/33", false},
        {"10.0.0.0", false},      {"10.0.0/8", false},    {"10.0.0.0/", false},   {"10.0.0.0/8\"", false},
        {"\" or true or \"", false}, {"256.0.0.0/8", false}, {"10.0.0.0/008", false}, {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsSubnetOverride(ConstData(row.text)), row.subnet);
    }
    EXPECT_EQ(Text(AdapterInfoExpression(true, ConstData(""))),
              "(mac address of it as string & \"_\" & cidr string of it & \"_\" & address of it as string & \"_1,\") "
              "of ip interfaces whose ( exists mac address of it and exists cidr string of it and exists address of "
              "it and loopback of it = false ) of network");
    EXPECT_EQ(Text(AdapterInfoExpression(false, ConstData("10.0.0.0/8"))),
              "(mac address of it as string & \"_\" & cidr string of it & \"_\" & address of it as string & \"_0,\") "
              "of ip interfaces whose ( exists mac address of it and exists cidr string of it and exists address of "
              "it and loopback of it = false and (cidr string of it as string) = \"10.0.0.0/8\") of network");

    // A quote in the setting never reaches the engine: the request goes out
    // without a subnet, and the log says why.
    SetSettingValueString("_ZIVClient_Comm_WakeOnLanSubnetCidrOverride", "1\" or \"1");
    Stringy request("u");
    AppendAdapterInfo(request);
    EXPECT_EQ(Text(request), "u") << "no interface answers the question without a subnet: nothing is added";
    const std::vector<std::string> log = RegistrationLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "RegisterOnce: _ZIVClient_Comm_WakeOnLanSubnetCidrOverride is not an IPv4 subnet; ignored");
}

TEST_F(Registration, TheEngineDescribesTheInterfacesInTheRequest) {
    SetInterfaces(
        "00:14:4f:0a:1b:2c,192.168.1.0/24,192.168.1.17,0;"
        "00:00:00:00:00:00,127.0.0.0/8,127.0.0.1,1;"  // loopback: never sent
        ",192.168.9.0/24,192.168.9.4,0;"              // no hardware address: never sent
        "aa:bb:cc:dd:ee:ff,10.0.0.0/8,10.1.2.3,0;"
        "02:42:ac:11:00:02,172.17.0.0/16,172.17.0.2,0;"
        "0e:0e:0e:0e:0e:0e,10.9.0.0/16,10.9.0.1,0");
    auto adapterFields = [&]() {
        std::vector<Field> adapters;
        for (const Field& field : ParseQuery(LastQuery())) {
            if (field.name == "AdapterInfo") adapters.push_back(field);
        }
        return adapters;
    };
    relay->SetRegistrationAnswers("[" + cAccept + ", " + cAccept + "]");
    ASSERT_TRUE(Register());
    EXPECT_EQ(adapterFields(), (std::vector<Field>{
                                   {"AdapterInfo", "00:14:4f:0a:1b:2c_192.168.1.0/24_192.168.1.17_0", "quoted"},
                                   {"AdapterInfo", "aa:bb:cc:dd:ee:ff_10.0.0.0/8_10.1.2.3_0", "quoted"},
                                   {"AdapterInfo", "02:42:ac:11:00:02_172.17.0.0/16_172.17.0.2_0", "quoted"},
                               }))
        << "at most three, in the order the interfaces are listed";

    // With a subnet override, the one interface on that subnet.
    SetSettingValueString("_ZIVClient_Comm_WakeOnLanSubnetCidrOverride", "10.9.0.0/16");
    ASSERT_TRUE(Register());
    EXPECT_EQ(adapterFields(),
              (std::vector<Field>{{"AdapterInfo", "0e:0e:0e:0e:0e:0e_10.9.0.0/16_10.9.0.1_0", "quoted"}}));
}

TEST(RegistrationManagerTest, AnEndTimeExpiresOnceTheServerDateReachesIt) {
    const Instant now(TextToTime(ConstData("Mon, 15 Jan 2024 10:30:45 +0000")));
    ScopeExit restore([] { RegistrationManager::The().RestartForTesting(); });
    SimulatedClockOverride clock(now);
    RegistrationManager::The().RestartForTesting();
    EXPECT_EQ(RegistrationManager::GetApparentServerDate(), now);
    struct Row {
        const char* text;
        bool expired;
    };
    const Row rows[] = {
        {"Mon, 15 Jan 2024 10:30:44 +0000", true},
        {"Mon, 15 Jan 2024 10:30:45 +0000", true},  // reached
        {"Mon, 15 Jan 2024 10:30:46 +0000", false},
        {"Mon, 15 Jan 2024 11:30:44 +0100", true},  // the same moment in another zone
        {"not a date", true},                       // unreadable: expired
        {"", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(RegistrationManager::IsExpired(ConstData(row.text)), row.expired);
    }
    // The run time follows a test clock.
    clock->Advance(TimeInterval::Seconds(2));
    EXPECT_TRUE(RegistrationManager::IsExpired(ConstData("Mon, 15 Jan 2024 10:30:46 +0000")));
}

class ServerCompatibility : public testconfig::EmptyClientFileTest {};

// The thresholds differ in kind (at least, above, below), so each is checked
// on both sides of its own version and on versions given with fewer parts.
TEST_F(ServerCompatibility, EachAnswerTurnsAtItsOwnVersion) {
    struct Row {
        const char* version;
        bool encryption, upload, activations, appLogging, brokenUrls, registerMe60;
    } rows[] = {
        {"", false, false, false, false, true, false},  // none stored reads as 0.0.0.0
        {"4.1.3.3", false, false, false, false, true, false},
        {"4.1.3.4", false, true, false, false, true, false},
        {"5.9.9.9", false, true, false, false, true, false},
        {"6.0.0.0", false, true, false, false, false, false},
        {"6.0.0.147", false, true, false, false, false, false},
        {"6.0.0.148", false, true, false, true, false, false},
        {"6.0.0.164", false, true, false, true, false, false},
        {"6.0.0.165", false, true, true, true, false, false},
        {"6.0.0.346", false, true, true, true, false, false},
        {"6.0.0.347", false, true, true, true, false, true},
        {"7.1.0.99", false, true, true, true, false, true},
        {"7.1.1.0", true, true, true, true, false, true},
        {"7.1", true, true, true, true, false, true},  // parts not given take no part
        {"10,0,0,1", true, true, true, true, false, true},
        {"7.1.x", false, false, false, false, true, false},  // unreadable: 0.0.0.0
    };
    // Running unregistered (an earlier test may have left the agent so)
    // turns usage logging on whatever the version.
    const bool unregistered = ControlManager::The().IsUnregistered();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        OptionsManager::The().SetRegistrationServerVersionString(Stringy(row.version));
        EXPECT_EQ(row.encryption, RegistrationManager::IsEncryptionCompatible());
        EXPECT_EQ(row.upload, RegistrationManager::IsUploadCompatible());
        EXPECT_EQ(row.activations, RegistrationManager::IsActivationsCompatible());
        EXPECT_EQ(row.appLogging || unregistered, RegistrationManager::IsappLoggingCompatible());
        EXPECT_EQ(row.brokenUrls, RegistrationManager::ServerNeedsBrokenUrls());
        EXPECT_EQ(row.registerMe60, RegistrationManager::ServerUsesRegisterMe60());
    }
    SetSettingValueBoolean("_ZIVClient_RegistrationManager_RegisterWith51Relays", true);
    EXPECT_FALSE(RegistrationManager::ServerUsesRegisterMe60());
}

TEST_F(ServerCompatibility, ReportingAsksTheRegistrationManagerOnceInstalled) {
    HookOverride<ReportingHooks> hooks;
    OptionsManager::The().SetRegistrationServerVersionString(Stringy("8.0.0.0"));
    EXPECT_FALSE(ReportingHooks::The().IsEncryptionCompatible()) << "before start-up: not compatible";
    EXPECT_FALSE(ReportingHooks::The().IsActivationsCompatible());
    InstallReportingHooks();
    EXPECT_TRUE(ReportingHooks::The().IsEncryptionCompatible());
    EXPECT_TRUE(ReportingHooks::The().IsActivationsCompatible()) << "the property manager's answer";
    OptionsManager::The().SetRegistrationServerVersionString(Stringy("6.0.0.164"));
    EXPECT_FALSE(ReportingHooks::The().IsEncryptionCompatible());
    EXPECT_FALSE(ReportingHooks::The().IsActivationsCompatible());
}

}  // namespace
