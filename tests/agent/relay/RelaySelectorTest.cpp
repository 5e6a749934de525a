// Relay selection run step by step: the registration attempts, the offer of
// candidates and the relevance answers go through the selector's seams (the
// expressions are answered by our engine from a test world), the clock of
// the retry timers is the test's, the local relay is the test relay, and
// "Relays.dat" is written by dnspython.
#include "agent/relay/RelaySelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/relay/InnerRelaySelector.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/RelevanceSubstitution.h"
#include "formats/url/URL.h"
#include "formats/url/URLInfo.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/network/IPAddress.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/relay/HostSelector.h"

namespace {

using testsupport::ReadWholeFile;

// ---- seams -------------------------------------------------------------------

struct Attempt {
    std::string url;
    uint16_t minHops, maxHops;
};
struct Outcome {
    bool registered = false;
    bool refused = false;
    bool forwardFailed = false;
    bool throws = false;
};
std::vector<Attempt> gAttempts;
std::vector<Outcome> gOutcomes;  // in turn; afterwards: failed, not refused

bool ScriptedRegistration(const Stringy& url, bool& relayRefused, bool& relayForwardFailed, uint16_t minHops,
                          uint16_t maxHops, ClientMeasureLogger&) {
    gAttempts.push_back({url.CString(), minHops, maxHops});
    Outcome outcome;
    if (gAttempts.size() <= gOutcomes.size()) outcome = gOutcomes[gAttempts.size() - 1];
    if (outcome.throws) throw std::runtime_error("registration broke");
    relayRefused = outcome.refused;
    if (outcome.forwardFailed) relayForwardFailed = true;
    return outcome.registered;
}

// The candidate lists handed to the offer (in the relay list reader's
// order, which follows dnspython's set order and so varies between runs), and the maximum distance each
// address is offered with (3 unless named).
std::vector<std::vector<HostSelectorEntry>> gOffered;
std::map<IPAddress, uint8_t> gDistances;

class ScriptedOffer : public InnerRelaySelector::CandidateOffer {
public:
    explicit ScriptedOffer(std::vector<HostSelectorEntry> candidates) : m_candidates(std::move(candidates)) {}
    HostSelectorEntry SelectHost() override {
        if (m_next >= m_candidates.size()) throw NoMoreHosts();
        HostSelectorEntry entry = m_candidates[m_next++];
        auto known = gDistances.find(entry.address);
        entry.maximumDistance = known == gDistances.end() ? 3 : known->second;
        entry.minimumDistance = entry.maximumDistance == 255 ? 0 : entry.maximumDistance;
        return entry;
    }

private:
    std::vector<HostSelectorEntry> m_candidates;
    size_t m_next = 0;
};

std::unique_ptr<InnerRelaySelector::CandidateOffer> MakeScriptedOffer(std::vector<HostSelectorEntry> candidates,
                                                                      uint8_t, TimeInterval, const HostSelectorEntry&,
                                                                      bool) {
    gOffered.push_back(candidates);
    return std::make_unique<ScriptedOffer>(std::move(candidates));
}

// The expressions asked, each answered by the engine as the world value
// named by the expression itself.
std::vector<std::string> gAsked;

bool WorldAnswer(const char* expression, Stringy& out) {
    gAsked.push_back(expression);
    const std::string worldExpression = "world \"" + std::string(expression) + "\"";
    return RelevanceSubstitution::EvaluateRelevanceAsString(worldExpression.c_str(), worldExpression.size(), out);
}

// No jitter: the retry timers' delays are their lower bounds.
class NoJitter : public RetrySource {
public:
    uint32_t NextRandom() const override { return 0; }
};

std::vector<IPAddress> Addresses(const std::vector<HostSelectorEntry>& entries) {
    std::vector<IPAddress> out;
    for (const HostSelectorEntry& entry : entries) out.push_back(entry.address);
    return out;
}

constexpr IPAddress Loopback(uint8_t last) { return 0x7F000000u | last; }

// ---- fixture -------------------------------------------------------------------

class RelaySelection : public testing::Test {
protected:
    static void SetUpTestSuite() { relay = new testsupport::TestRelay({}); }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }

    void SetUp() override {
        testsupport::LoadBuiltEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        AdviceListReceiver::context = &engine;
        engine.SetWorld({});
        gAttempts.clear();
        gOutcomes.clear();
        gOffered.clear();
        gDistances.clear();
        gAsked.clear();
        InnerRelaySelector::SetRegistrationAttemptForTesting(&ScriptedRegistration);
        InnerRelaySelector::SetOfferMakerForTesting(&MakeScriptedOffer);
        InnerRelaySelector::SetRelevanceEvaluationForTesting(&WorldAnswer);
        RelaySelector::SetRetrySourceForTesting(&noJitter);
        SetSettingValueNumeric("_ZIVClient_Register_AttemptCount", 1);
        OptionsManager::The().SetActionSiteInfo(ConstData("http"), ConstData(authority.c_str()),
                                                static_cast<uint32_t>(relay->Port()));
        ControlManager::The().InitIPAddressList();
    }
    void TearDown() override {
        RelaySelector::The().Uninitialize();
        InnerRelaySelector::SetRegistrationAttemptForTesting(nullptr);
        InnerRelaySelector::SetOfferMakerForTesting(nullptr);
        InnerRelaySelector::SetRelevanceEvaluationForTesting(nullptr);
        RelaySelector::SetRetrySourceForTesting(nullptr);
        AdviceListReceiver::context = nullptr;
    }

    void Start(bool useSavedRelay = false) {
        RelaySelector::The().Initialize(URL(ConstData(siteText.c_str())), FileLocation(dir.Path().c_str()),
                                        useSavedRelay);
    }
    bool Step(bool& finished) { return RelaySelector::The().DoWork(finished, logger); }
    bool Step() {
        bool finished = false;
        return Step(finished);
    }
    // The attempts' URLs, and the authority each went to.
    static std::string RegistrationAt(const std::string& authority) {
        return "http://" + authority + "/cgi-bin/quellport/clientregister.exe";
    }
    std::vector<std::string> AttemptedUrls() const {
        std::vector<std::string> urls;
        for (const Attempt& attempt : gAttempts) urls.push_back(attempt.url);
        return urls;
    }
    std::string Events() const {
        try {
            return ReadWholeFile(dir / "events.txt");
        } catch (...) {
            return "";
        }
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // Writes "Relays.dat" from dnspython's reply with these records.
    void WriteRelayList(const std::string& records) {
        const testsupport::ProcessResult built = testsupport::RunPython("oracles/dns_reply.py", {}, "build " + records + "\n");
        ASSERT_EQ(built.exitCode, 0);
        std::string hex = built.output.substr(0, built.output.find('\n'));
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        testsupport::WriteWholeFile(dir / "Relays.dat", bytes);
    }
    static std::string Relay(const std::string& owner, uint8_t last) {
        const std::string label = "127_0_0_" + std::to_string(last) + ".";
        return "SRV," + owner + ",300,1 0 52311 " + label + ";A," + label + ",300,127.0.0." + std::to_string(last);
    }

    static testsupport::TestRelay* relay;
    testsupport::TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{300, dir / "events.txt"};
    RelayConfigurationOverride relayConfiguration;
    testsupport::SelectedRelayOverride selectedRelay;
    testsupport::RelaySelectorOverride force;
    testsupport::UIQueuesOverride queues;
    testsupport::EvaluationContextOverride evaluationContext;
    testsupport::EngineTestContext engine;
    // The process's clock, from the real moment on; a test moves it.
    SimulatedClockOverride clock{Instant::Now()};
    NoJitter noJitter;
    ProcessTable table;
    ClientMeasureLogger logger{FileLocation((dir / "measure.log").c_str()), FileLocation((dir / "measure.tmp").c_str()),
                               FileLocation((dir / "measure.tim").c_str()), 300, table};
    const std::string authority = "127.0.0.1:" + std::to_string(relay->Port());
    const std::string siteText = "http://" + authority + "/sites/actionsite";
};

testsupport::TestRelay* RelaySelection::relay = nullptr;

TEST_F(RelaySelection, NothingHappensBeforeAStart) {
    bool finished = true;
    EXPECT_FALSE(Step(finished));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(gAttempts.empty());
}

TEST_F(RelaySelection, TheRootServerRegistersLocallyAndSelectsItself) {
    engine.SetWorld({{"exists main gather service", "True"}});
    gOutcomes = {{false, false}, {true}};
    SetSettingValueNumeric("_ZIVClient_Register_AttemptCount", 2);
    Start();
    EXPECT_EQ(gAsked, (std::vector<std::string>{"exists main gather service", "exists relay service"}));
    bool finished = true;
    EXPECT_FALSE(Step(finished));
    EXPECT_FALSE(finished);
    EXPECT_EQ(RelaySelector::The().State(), RelaySelector::cRootServer);
    clock->Advance(TimeInterval::Seconds(31));
    EXPECT_TRUE(Step(finished));
    EXPECT_TRUE(finished);
    EXPECT_EQ(AttemptedUrls(), std::vector<std::string>(2, RegistrationAt(authority)));
    EXPECT_EQ(gAttempts[1].minHops, 255);
    const HostSelectorEntry& self = SelectedHostSelectorEntry();
    EXPECT_EQ(self.name, "127.0.0.1");
    EXPECT_EQ(self.address, Loopback(1));
    EXPECT_EQ(self.port, relay->Port());
    EXPECT_EQ(self.minimumDistance, 0);
    EXPECT_EQ(self.maximumDistance, 0);
    EXPECT_NE(Events().find("Main Relay"), std::string::npos);

    // Refused on the last try: the run ends without a selection.
    gAttempts.clear();
    gOutcomes = {{false, false}};
    SetSettingValueNumeric("_ZIVClient_Register_AttemptCount", 1);
    Start();
    EXPECT_FALSE(Step(finished));
    EXPECT_TRUE(finished);
    EXPECT_EQ(gAttempts.size(), 1u);
}

TEST_F(RelaySelection, TheEngineAnswersTheServiceGatewayAndMaskQuestions) {
    // The engine itself, not the world answers, over the test world's
    // stand-ins for the machine.
    InnerRelaySelector::SetRelevanceEvaluationForTesting(nullptr);
    engine.SetWorld({{"services", "main gather service"},
                     {"network.adapters", "127.0.0.1,255.0.0.0,;10.0.0.5,255.255.255.0,10.0.0.1"}});
    RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    struct Row {
        const char* question;
        const char* answer;
    };
    const Row rows[] = {
        {"addresses of gateway lists of adapters of network", "10.0.0.1"},
        {"subnet masks of adapters whose (exists address of gateway lists of it) of network", "255.255.255.0"},
        {"exists main gather service", "True"},
        {"exists relay service", "False"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.question);
        Stringy answer;
        ASSERT_TRUE(InnerRelaySelector::EvaluateAsString(row.question, answer));
        EXPECT_EQ(std::string(answer.CString(), answer.GetLength()), row.answer);
    }
    // The main gather service makes this computer its own relay.
    gOutcomes = {{false, false}};
    SetSettingValueNumeric("_ZIVClient_Register_AttemptCount", 2);
    Start();
    bool finished = true;
    EXPECT_FALSE(Step(finished));
    EXPECT_EQ(RelaySelector::The().State(), RelaySelector::cRootServer);
}

TEST_F(RelaySelection, ALocalRelayThatNeverAnswersIsProbedThreeTimesThenBypassed) {
    engine.SetWorld({{"exists relay service", "True"}});
    // The site's port has nobody listening: the local relay is silent.
    const int closed = testsupport::FreeLoopbackPort();
    const std::string silent = "http://127.0.0.1:" + std::to_string(closed) + "/sites/actionsite";
    RelaySelector::The().Initialize(URL(ConstData(silent.c_str())), FileLocation(dir.Path().c_str()), false);
    for (int probe = 1; probe <= 2; ++probe) {
        SCOPED_TRACE(probe);
        EXPECT_FALSE(Step());
        EXPECT_EQ(RelaySelector::The().ProbeCount(), static_cast<uint32_t>(probe));
        EXPECT_EQ(RelaySelector::The().State(), RelaySelector::cLocalRelay);
        EXPECT_TRUE(gAttempts.empty());
        clock->Advance(TimeInterval::Seconds(121));
    }
    EXPECT_EQ(Count(Events(), "Local relay not responding, going direct."), 0u);
    gOutcomes = {{true}};
    EXPECT_TRUE(Step());
    EXPECT_EQ(RelaySelector::The().ProbeCount(), 3u);
    EXPECT_EQ(Count(Events(), "Local relay not responding, going direct."), 1u);
    EXPECT_EQ(AttemptedUrls(), (std::vector<std::string>{RegistrationAt(authority)}));
    size_t failedProbes = 0;
    for (const std::string& line : testsupport::ClientLogEntries()) failedProbes += line == "GetRelayInfo: GetURL failed";
    EXPECT_EQ(failedProbes, 3u);
}

TEST_F(RelaySelection, AnsweringLocalRelayOfThisDeploymentMakesCandidatesProveThemselves) {
    engine.SetWorld({{"exists relay service", "True"}});
    const std::string status = "[\"x-tavrel-itclient-status\", \"1\"]";
    relay->ScriptQueries("\"Version\": {\"headers\": [" + status + ", [\"x-kestle-site-gather-url\", \"" + siteText +
                         "\"]]}");
    SetSettingValueString("_ZIVClient_RelaySelect_FailoverRelay", ("http://" + authority + "/").c_str());
    gOutcomes = {{true}};
    Start();
    // Manual selection without primary, secondary or list: the failover relay,
    // which must answer the version query as a relay of this deployment.
    EXPECT_TRUE(Step());
    ASSERT_EQ(gAttempts.size(), 1u);
    EXPECT_EQ(gAttempts[0].url, RegistrationAt(authority));
    EXPECT_TRUE(OptionsManager::The().IsControlViaLocal());
    EXPECT_NE(Events().find("Finished (selected failover)."), std::string::npos);
}

TEST_F(RelaySelection, TheSavedRelayIsTriedBeforeASearch) {
    HostSelectorEntry saved;
    saved.name = "127_0_0_9.";
    saved.address = Loopback(9);
    saved.port = 52311;
    SetSelectedHostSelectorEntry(saved);
    gOutcomes = {{false, true}, {true}};
    Start(true);
    EXPECT_FALSE(Step());
    // Refused: the search follows; manual selection goes to the root server.
    EXPECT_EQ(RelaySelector::The().State(), RelaySelector::cStartSearch);
    EXPECT_TRUE(Step());
    EXPECT_EQ(AttemptedUrls(), (std::vector<std::string>{RegistrationAt("127.0.0.9:52311"), RegistrationAt(authority)}));
    EXPECT_EQ(gAttempts[0].maxHops, 255);
}

TEST_F(RelaySelection, ASeekListSeeksItsAffiliationThenUnaffiliatedRelays) {
    WriteRelayList(Relay("lab_east.ZIV127_0_0_1.", 5) + ";" + Relay("other.ZIV127_0_0_1.", 6) + ";" +
                   Relay("ZIV127_0_0_1.", 1) + ";" + Relay("ZIV127_0_0_1.", 2) + ";" + Relay("ZIV127_0_0_1.", 3) +
                   ";" + Relay("ZIV127_0_0_1.", 4));
    SetSettingValueBoolean("__RelaySelect_Automatic", true);
    SetSettingValueString("_ZIVClient_Register_Affiliation_SeekList", "Lab.East; *");
    gDistances[Loopback(3)] = 255;  // never measured: never tried
    gOutcomes = {{false, false, true}, {false, false, true}, {true}};
    SetSettingValueNumeric("_ZIVClient_Register_AutomaticRoutesToTryBeforeFailover", 5);
    Start();
    for (int step = 0; step < 4 && gAttempts.size() < 3; ++step) Step();
    ASSERT_GE(gOffered.size(), 2u);
    EXPECT_EQ(Addresses(gOffered[0]), std::vector<IPAddress>{Loopback(5)});
    // This computer's own address (127.0.0.1) is never offered.
    std::vector<IPAddress> unaffiliated = Addresses(gOffered[1]);
    std::sort(unaffiliated.begin(), unaffiliated.end());
    EXPECT_EQ(unaffiliated, (std::vector<IPAddress>{Loopback(2), Loopback(3), Loopback(4)}));
    // Tried in the offer's order, passing over the one of unknown distance.
    std::vector<std::string> expected{RegistrationAt("127.0.0.5:52311")};
    for (IPAddress address : Addresses(gOffered[1]))
        if (address != Loopback(3)) expected.push_back(RegistrationAt(IPAddressToText(address) + ":52311"));
    EXPECT_EQ(AttemptedUrls(), expected);
    EXPECT_EQ(gAttempts[0].minHops, 3);
    EXPECT_EQ(gAttempts[0].maxHops, 3);
    EXPECT_EQ(IPAddressToText(SelectedHostSelectorEntry().address) + ":52311", expected.back().substr(7, 15));
    const std::string events = Events();
    EXPECT_NE(events.find("Initializing automatic selection with affiliations"), std::string::npos);
    EXPECT_NE(events.find("lab_east; *"), std::string::npos);
    EXPECT_NE(events.find("Seeking 'lab_east' affiliated relay."), std::string::npos);
    EXPECT_NE(events.find("Seeking unaffiliated relay."), std::string::npos);
    EXPECT_NE(events.find("Finished (selected nearby relay)."), std::string::npos);
}

// A relay list that exists but cannot be read is no list, and the trace
// names the cause rather than leaving the search to fail over unexplained.
namespace {

int RefuseRelayListOpen(const char* path, int flags, mode_t mode) {
    const std::string name(path);
    if (name.size() >= 10 && name.compare(name.size() - 10, 10, "Relays.dat") == 0) {
        errno = EIO;
        return -1;
    }
    return FileSystemCalls::Real().Open(path, flags, mode);
}

}  // namespace

TEST_F(RelaySelection, AnUnreadableRelayListIsTracedWithItsCause) {
    WriteRelayList(Relay("ZIV127_0_0_1.", 2));
    SetSettingValueBoolean("__RelaySelect_Automatic", true);
    {
        FileSystemCallsOverride seam;
        seam.Calls().Open = &RefuseRelayListOpen;
        Start();
        Step();
    }
    const std::string events = Events();
    const size_t line = events.find("Relay list unreadable");
    ASSERT_NE(line, std::string::npos) << events;
    const std::string rest = events.substr(line, events.find('\n', line) - line);
    EXPECT_EQ(rest.find("unknown exception"), std::string::npos) << rest;
    EXPECT_GT(rest.size(), std::string("Relay list unreadable (").size() + 1) << rest;
}

TEST_F(RelaySelection, ForwardFailuresEndTheAutomaticSearch) {
    WriteRelayList(Relay("ZIV127_0_0_1.", 2) + ";" + Relay("ZIV127_0_0_1.", 3));
    SetSettingValueBoolean("__RelaySelect_Automatic", true);
    SetSettingValueNumeric("_ZIVClient_Register_AutomaticRoutesToTryBeforeFailover", 1);
    gOutcomes = {{false, false, true}, {true}};
    Start();
    // The first forward failure goes on to the root server in the same step
    // (no failover relay set), and the second candidate is never tried.
    EXPECT_TRUE(Step());
    // The relay list's offer, then the root server's measurement.
    ASSERT_EQ(gOffered.size(), 2u);
    ASSERT_EQ(gOffered[0].size(), 2u);
    const std::string first = IPAddressToText(gOffered[0][0].address) + ":52311";
    EXPECT_EQ(AttemptedUrls(), (std::vector<std::string>{RegistrationAt(first), RegistrationAt(authority)}));
}

TEST_F(RelaySelection, AManualListStopsAtAnEmptyEntryThenFailoverThenRoot) {
    OptionsManager::The().SetManualRelayList(Stringy("127.0.0.11 ;; 127.0.0.13"));
    SetSettingValueString("_ZIVClient_RelaySelect_FailoverRelay", "http://127.0.0.12:52311/");
    Start();
    bool finished = false;
    for (int step = 0; step < 6 && !finished; ++step) Step(finished);
    EXPECT_TRUE(finished);
    const std::string port = std::to_string(relay->Port());
    EXPECT_EQ(AttemptedUrls(), (std::vector<std::string>{RegistrationAt("127.0.0.11:" + port),
                                                         RegistrationAt("127.0.0.12:52311"),
                                                         RegistrationAt(authority)}));
    EXPECT_NE(Events().find("Finished (no relay selected)."), std::string::npos);
}

TEST_F(RelaySelection, EachCandidateGetsItsAttemptsOnTheRetryTimer) {
    SetSettingValueNumeric("_ZIVClient_Register_AttemptCount", 3);
    SetSettingValueString("_ZIVClient_RelaySelect_FailoverRelay", "http://127.0.0.12:52311/");
    Start();
    EXPECT_FALSE(Step());
    EXPECT_EQ(gAttempts.size(), 1u);
    // 30 s after the first failure (no jitter from the test's randomness).
    clock->Advance(TimeInterval::Seconds(29));
    EXPECT_FALSE(Step());
    EXPECT_EQ(gAttempts.size(), 1u);
    clock->Advance(TimeInterval::Seconds(2));
    EXPECT_FALSE(Step());
    EXPECT_EQ(gAttempts.size(), 2u);
    // Then 1.25 times the gap: 38.75 s.
    clock->Advance(TimeInterval::Seconds(38));
    EXPECT_FALSE(Step());
    EXPECT_EQ(gAttempts.size(), 2u);
    clock->Advance(TimeInterval::Seconds(1));
    EXPECT_FALSE(Step());
    EXPECT_EQ(AttemptedUrls(), std::vector<std::string>(3, RegistrationAt("127.0.0.12:52311")));
    // The last attempt moved the search on, and the count starts again at once.
    EXPECT_EQ(RelaySelector::The().RetriesLeft(), 2u);
    EXPECT_FALSE(Step());
    EXPECT_EQ(gAttempts.back().url, RegistrationAt(authority));

    // A forced step that fails keeps the count and the timer.
    const Instant next = RelaySelector::The().RetryTimerOfAttempts().NextTry();
    RelaySelector::The().SetRetryNow();
    EXPECT_FALSE(Step());
    EXPECT_EQ(RelaySelector::The().RetriesLeft(), 1u);
    EXPECT_EQ(RelaySelector::The().RetryTimerOfAttempts().NextTry(), next);
}

TEST_F(RelaySelection, AThrownStepEndsTheRunWithALogLine) {
    engine.SetWorld({{"exists main gather service", "True"}});
    gOutcomes = {{false, false, false, true}};
    Start();
    bool finished = false;
    EXPECT_FALSE(Step(finished));
    EXPECT_TRUE(finished);
    EXPECT_EQ(RelaySelector::The().State(), RelaySelector::cNotStarted);
    EXPECT_TRUE(testsupport::ClientLogHas("ERROR: Unexpected exception during relay selection."));
}

TEST_F(RelaySelection, AConfiguredRelayIsMeasuredByTheHostSelectorOnceRegistered) {
    // The real HostSelector's echo probes over the loopback interface.
    InnerRelaySelector::SetOfferMakerForTesting(nullptr);
    gOutcomes = {{true}};
    bool refused = true;
    const URLInfo site{ConstData(siteText.c_str())};
    EXPECT_TRUE(InnerRelaySelector::TryRelayUrl(Stringy(("http://" + authority + "/").c_str()), false, false, site,
                                                refused, logger));
    EXPECT_FALSE(refused);
    EXPECT_EQ(AttemptedUrls(), (std::vector<std::string>{RegistrationAt(authority)}));
    const HostSelectorEntry& selected = SelectedHostSelectorEntry();
    EXPECT_EQ(selected.address, Loopback(1));
    EXPECT_EQ(selected.port, relay->Port());
    EXPECT_LT(selected.maximumDistance, 255);

    // Not registered: nothing is selected.
    SetSelectedHostSelectorEntry(HostSelectorEntry());
    gAttempts.clear();
    gOutcomes = {{false, true}};
    EXPECT_FALSE(InnerRelaySelector::TryRelayUrl(Stringy(("http://" + authority + "/").c_str()), false, false, site,
                                                 refused, logger));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(SelectedHostSelectorEntry().name.empty());
    // No host: nothing is attempted.
    EXPECT_FALSE(InnerRelaySelector::TryRelayUrl(Stringy("relay-without-scheme"), false, false, site, refused, logger));
    EXPECT_EQ(gAttempts.size(), 1u);
}

TEST_F(RelaySelection, ARelayBelowTheLocalRelayOrWithoutAnIdIsALoop) {
    const URLInfo site{ConstData(siteText.c_str())};
    const Stringy address(authority.c_str());
    const std::string version = "\"Version\": {\"headers\": [[\"x-tavrel-itclient-status\", \"1\"], "
                                "[\"x-kestle-site-gather-url\", \"" + siteText + "\"]]}";
    struct Row {
        const char* what;
        std::string id, descendant;
        bool loop;
    };
    for (const Row& row : std::vector<Row>{{"a junk id reads 0", "junk", "false", true},
                                           {"a descendant", "7", "true", true},
                                           {"no descendant answer", "7", "", true},
                                           {"not a descendant", "7", "false", false}}) {
        SCOPED_TRACE(row.what);
        std::string descendant = row.descendant.empty()
                                     ? "{\"headers\": []}"
                                     : "{\"headers\": [[\"x-tavrel-itclient-isdescendant-result\", \"" +
                                           row.descendant + "\"]]}";
        relay->ScriptQueries(version + ", \"GetComputerID\": {\"headers\": [[\"x-tavrel-itclient-getcomputerid-result\", \"" +
                             row.id + "\"]]}, \"IsDescendant\": " + descendant);
        EXPECT_EQ(InnerRelaySelector::IsLoop(address, site), row.loop);
        bool downloads = false, control = false;
        EXPECT_EQ(InnerRelaySelector::IsRemoteDownloadRelay(true, address, site, downloads, control), !row.loop);
        EXPECT_TRUE(downloads && control);
        // Without the loop check the relay is accepted as it is.
        EXPECT_TRUE(InnerRelaySelector::IsRemoteDownloadRelay(false, address, site, downloads, control));
    }
    EXPECT_NE(Events().find("This relay is a decendant.  Rejecting."), std::string::npos);
    EXPECT_NE(Events().find("This relay is not a decendant.  Accepting."), std::string::npos);
}

TEST_F(RelaySelection, OnlyARecentLocalRegistrationListChecksForLoops) {
    const char* section = "SOFTWARE\\Tavrel\\Vornix Server\\ClientRegister";
    const char* ageSection =
        "SOFTWARE\\Tavrel\\VornixClient\\Settings\\Client\\_VornixServer_ClientRegister_IsDescendantExpirationAge";
    EXPECT_FALSE(InnerRelaySelector::LocalRegistrationListIsRecent());
    const std::string list = dir / "registrations.dat";
    ASSERT_TRUE(SetRegString(0, section, "RegistrationList Location", list.c_str()));
    EXPECT_FALSE(InnerRelaySelector::LocalRegistrationListIsRecent());  // no such file
    testsupport::WriteWholeFile(list, "x");
    FileItem item(FileLocation(list.c_str()));
    struct Row {
        const char* what;
        const char* age;  // null: none set
        int64_t hoursOld;
        bool recent;
    };
    for (const Row& row : std::vector<Row>{{"three days by default", nullptr, 71, true},
                                           {"older than three days", nullptr, 73, false},
                                           {"a limit of its own", "7200", 1, true},
                                           {"past a limit of its own", "7200", 3, false},
                                           {"a limit below an hour counts as an hour", "60", 0, true}}) {
        SCOPED_TRACE(row.what);
        if (row.age) {
            ASSERT_TRUE(SetRegString(0, ageSection, "value", row.age));
        }
        item.SetModificationTime(Instant::Now() - TimeInterval::Seconds(row.hoursOld * 3600 + 60));
        item.Set();
        EXPECT_EQ(InnerRelaySelector::LocalRegistrationListIsRecent(), row.recent);
    }
}

TEST_F(RelaySelection, CandidatesAreAddressedAsTheirNamesSay) {
    const URLInfo site{ConstData(siteText.c_str())};
    HostSelectorEntry entry;
    entry.address = 0x0A010203;
    entry.port = 8080;
    struct Row {
        std::string name;
        IPPort port;
        std::string address;
    };
    for (const Row& row : std::vector<Row>{{"10_1_2_3.relays.example.", 8080, "10.1.2.3:8080"},
                                           {"10_1_2_3", 0, "10.1.2.3:0"},
                                           {"", 52311, "10.1.2.3:52311"},
                                           {"relay.example.com.", 8080, "relay.example.com:8080"},
                                           {"relay.example.com", 0, "relay.example.com"},
                                           {"10_1_2_4.example.", 80, "10_1_2_4.example:80"}}) {
        SCOPED_TRACE(row.name);
        entry.name = row.name;
        entry.port = row.port;
        EXPECT_EQ(std::string(InnerRelaySelector::RelayAddressOf(entry, site).CString()), row.address);
    }
    struct Names {
        std::string url, service, domain;
    };
    for (const Names& row : std::vector<Names>{{"http://10.1.2.3:52311/x", "ZIV10_1_2_3", ""},
                                               {"http://relayhost.example.com/", "relayhost", "example.com"},
                                               {"http://server/", "server", ""},
                                               {"http://server./", "server", ""}}) {
        SCOPED_TRACE(row.url);
        const URLInfo url{ConstData(row.url.c_str())};
        EXPECT_EQ(std::string(InnerRelaySelector::ServiceNameOf(url).CString()), row.service);
        EXPECT_EQ(std::string(InnerRelaySelector::DomainOf(url).CString()), row.domain);
    }
    InnerRelaySelector::TokenList list(Stringy("  a b  ; c;;d "), ';');
    EXPECT_STREQ(list.Current().CString(), "a b");
    list.Advance();
    EXPECT_STREQ(list.Current().CString(), "c");
    list.Advance();
    EXPECT_STREQ(list.Current().CString(), "");
    EXPECT_FALSE(list.IsEmpty());
    list.Advance();
    EXPECT_STREQ(list.Current().CString(), "d");
    list.Advance();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
