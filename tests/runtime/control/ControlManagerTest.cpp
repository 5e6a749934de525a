#include "runtime/control/ControlManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "agent/commands/CommandPollingManager.h"
#include "agent/relay/RelaySelector.h"
#include "agent/hooks/RunControlHooks.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/InspectorContext.h"
#include "evaluation/InspectorInterrupterPort.h"
#include "foundation/streams/ChecksumReceiver.h"
#include "foundation/languages/ManyVersionToText.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/logs/EMsg.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/control/RunControlHooks.h"
#include "runtime/control/ThreadKiller.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "support/ClientLogEntries.h"
#include "support/AgentStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "uilink/UICommandData.h"
#include "uilink/UIConnect.h"
#include "uilink/UIListenConfigData.h"
#include "uilink/UILogData.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr int64_t cSecond = 1000000;
// 2026-01-01 00:00:00 UTC.
constexpr int64_t cStart = 1767225600 * cSecond;

// The clock, sleep and resolver run control sees: the process's clock is a
// simulated one that moves only when the test or a sleep moves it (its sleeps
// are recorded), and the local addresses are the test's.
class FakeServices : public ControlServices {
public:
    SimulatedClockOverride clock{Instant(cStart)};
    std::vector<IPAddress> addresses{0x7F000001u};
    bool resolves = true;
    mutable std::vector<std::string> lookups;

    Instant Now() const { return clock->Now(); }
    uint32_t NextRandom() const override { return 0; }
    hostent* LookUpHost(const char* name, hostent& result, char* buffer, uint32_t bufferLength) const override {
        lookups.push_back(name);
        std::memset(&result, 0, sizeof result);
        if (!resolves) return nullptr;
        // The address bytes, then the null-ended list of pointers to them.
        size_t count = addresses.size();
        size_t pointersAt = (count * 4 + alignof(char*) - 1) / alignof(char*) * alignof(char*);
        if (pointersAt + (count + 1) * sizeof(char*) > bufferLength) return nullptr;
        char** list = reinterpret_cast<char**>(buffer + pointersAt);
        for (size_t i = 0; i < count; ++i) {
            char* bytes = buffer + 4 * i;
            for (int b = 0; b < 4; ++b) bytes[b] = static_cast<char>(addresses[i] >> (24 - 8 * b));
            list[i] = bytes;
        }
        list[count] = nullptr;
        result.h_addrtype = AF_INET;
        result.h_length = 4;
        result.h_addr_list = list;
        return &result;
    }

    void Advance(int64_t seconds) { clock->Advance(TimeInterval::Seconds(seconds)); }
};

// Run control reaching the real UI link, relay selection and managers, as
// agent start-up wires them; the table is put back when the test ends.
struct RealRunControlHooks {
    HookOverride<RunControlHooks> saved;
    RealRunControlHooks() { InstallRunControlHooks(); }
};

// A configuration file, a storage tree, the event-message file at full
// detail, empty queues and idle managers: the surroundings of a fresh agent,
// each held by a guard that puts the process back as it was.
class RunControl : public testing::Test {
protected:
    static void Send(ClientCommandID command, uint32_t argument1 = 0, uint32_t argument2 = 0, uint32_t messageId = 0) {
        ControlCommand c;
        c.command = command;
        c.argument1 = argument1;
        c.argument2 = argument2;
        c.messageId = messageId;
        CommandQueue().WriteMessage(std::make_unique<UICommandData>(c));
    }
    // The body of today's client log, without the header and "At" lines.
    std::vector<std::string> LogEntries() { return testsupport::ClientLogEntries(); }
    std::string Events() {
        try {
            return ReadWholeFile(dir / "events.txt");
        } catch (...) {
            return "";
        }
    }
    // The listener configurations queued for the I/O manager, oldest first.
    static std::vector<std::unique_ptr<UIListenConfigData>> ListenConfigurations() {
        std::vector<std::unique_ptr<UIListenConfigData>> out;
        std::unique_ptr<UIData> record;
        while (MainToIOManagerQueue().ReadMessage(record)) {
            if (record->Type() != UIDataType::ListenConfig) continue;
            out.emplace_back(static_cast<UIListenConfigData*>(record.release()));
        }
        return out;
    }

    TempDir dir;
    FakeServices services;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{100, dir / "events.txt"};
    testsupport::UIQueuesOverride queues;
    ListenPortOverride listenPort;
    // The other managers are process-wide; each test starts them idle.
    testsupport::RelaySelectorOverride relaySelection;
    testsupport::GatherManagerOverride gathering;
    testsupport::ReportManagerOverride reporting;
    ActionManagerOverride actions;
    CommandPollingManagerOverride commandPolling;
    testsupport::SelectedRelayOverride selectedRelay;
    testsupport::EvaluationContextOverride evaluationContext;
    RealRunControlHooks runControlHooks;
};

// ---- stop reasons -------------------------------------------------------------

TEST_F(RunControl, EveryStopReasonHasItsText) {
    const char* const expected[] = {
        "No reason specified",
        "No initial action site",
        "Initial registration failure",
        "Initial reset failure",
        "No action site",
        "Registration failure",
        "Reset failure",
        "Unexpected error",
        "Stop event detected",
        "Stop event detected while sleeping",
        "WM_QUIT message received",
        "Exit action while evaluating relevance",
        "Unexpected error while evaluating relevance",
        "WM_ENDSESSION message received",
        "WM_ENDSESSION message received while displaying UI",
        "Service manager stop request",
        "Service manager shutdown request",
        "Minimum system requirements not met",
        "Missing engine",
        "Incompatible engine",
        "Storage creation error",
        "Failed loading action site masthead",
        "Unexpected error loading action site masthead",
        "Failed loading action site from masthead",
        "Failed loading action site",
        "Unexpected error loading sites",
        "An instance of ZIVClient.exe is already running",
        "Unexpected error at top level",
        "Failed setting up FIPS compatible OpenSSL",
        "Missing action site masthead",
        "No reason specified",
    };
    for (StopReason reason = 0; reason <= 30; ++reason) {
        SCOPED_TRACE(reason);
        ControlManager control(services);
        if (reason) control.SetStopRequest(reason);
        EXPECT_STREQ(control.GetStopReasonDescription(), expected[reason]);
        StopReason exitValue = (reason == 15 || reason == 16) ? 0 : reason;
        EXPECT_EQ(control.GetStopReason(), exitValue);
    }
    EXPECT_STREQ(ControlManager::StopReasonDescription(4294967295u), "No reason specified");
}

TEST_F(RunControl, TheFirstStopReasonWinsAndTheKillFlagStaysSet) {
    ControlManager control(services);
    EXPECT_TRUE(control.ServiceMessageLoop());
    EXPECT_FALSE(control.GetStopRequest());
    EXPECT_EQ(control.GetStopReason(), 0u);

    control.SetStopRequest(5);
    control.SetStopRequest(7);
    EXPECT_TRUE(control.GetStopRequest());
    EXPECT_FALSE(control.ServiceMessageLoop());
    EXPECT_EQ(control.GetStopReason(), 5u);
    EXPECT_STREQ(control.GetStopReasonDescription(), "Registration failure");
    EXPECT_TRUE(ThreadKiller::m_kill.load());

    // A service-manager stop reads as 0 but keeps its text.
    ControlManager stopped(services);
    stopped.SetStopRequest(15);
    stopped.SetStopRequest(2);
    EXPECT_EQ(stopped.GetStopReason(), 0u);
    EXPECT_STREQ(stopped.GetStopReasonDescription(), "Service manager stop request");
    EXPECT_TRUE(ThreadKiller::m_kill.load());
}

TEST_F(RunControl, EveryStopSetsTheKillFlag) {
    for (StopReason reason : {1u, 5u, 15u, 16u, 29u, 0u, 4294967295u}) {
        SCOPED_TRACE(reason);
        ThreadKiller::m_kill = false;
        ControlManager control(services);
        control.SetStopRequest(reason);
        EXPECT_TRUE(ThreadKiller::m_kill.load());
        EXPECT_TRUE(control.GetStopRequest());
        // A later stop clears neither the flag nor the request.
        control.SetStopRequest(0);
        EXPECT_TRUE(ThreadKiller::m_kill.load());
        EXPECT_TRUE(control.GetStopRequest());
    }
}

TEST_F(RunControl, TheDestructorWritesItsDebugEvent) {
    { ControlManager control(services); }
    EXPECT_NE(Events().find(": DebugMessage (ControlManager destructor)\n"), std::string::npos);
}

// ---- sleep --------------------------------------------------------------------

TEST_F(RunControl, ASleepIsOneWaitOfItsWholeLength) {
    struct Row {
        int milliseconds;
        bool breakOnCommand;
        std::vector<uint32_t> waits;
    };
    const Row rows[] = {
        {450, true, {450}},
        {450, false, {450}},
        {150, false, {150}},
        {0, true, {}},
        {-5, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.milliseconds);
        ControlManager control(services);
        services.clock->ForgetSleeps();
        control.Sleep(row.milliseconds, row.breakOnCommand);
        EXPECT_EQ(services.clock->SleepLengths(), row.waits);
    }
}

TEST_F(RunControl, ASleepLooksForAStopOrACommandBeforeItWaits) {
    ControlManager control(services);
    Send(ClientCommand::Register, 0, 0, 9);
    control.Sleep(450, true);
    EXPECT_TRUE(services.clock->SleepLengths().empty());
    EXPECT_TRUE(control.IsPendingCommand());

    // Without breakOnCommand the command waits and the sleep runs to its end.
    ControlManager patient(services);
    services.clock->ForgetSleeps();
    Send(ClientCommand::Register, 0, 0, 10);
    patient.Sleep(450, false);
    EXPECT_EQ(services.clock->SleepLengths(), std::vector<uint32_t>{450});
    EXPECT_TRUE(patient.IsPendingCommand());

    ControlManager stopped(services);
    services.clock->ForgetSleeps();
    stopped.SetStopRequest(9);
    stopped.Sleep(1000, false);
    EXPECT_TRUE(services.clock->SleepLengths().empty());
}

// On the real clock, from another thread: a stop, or a queued command with
// its wake, ends a long sleep at once; a wake without a reason to end
// leaves the sleep to run its length.
TEST_F(RunControl, AStopOrAWokenCommandEndsASleepOnTheRealClockAtOnce) {
    ClockOverride real(Clock::System());
    using std::chrono::milliseconds;
    struct Row {
        const char* what;
        void (*act)(ControlManager& control);
        int sleepMilliseconds;
        bool breakOnCommand;
        bool endsEarly;
    };
    const Row rows[] = {
        {"stop", [](ControlManager& control) { control.SetStopRequest(9); }, 60000, false, true},
        {"command",
         [](ControlManager& control) {
             Send(ClientCommand::Register, 0, 0, 9);
             control.Wake();
         },
         60000, true, true},
        {"wake alone", [](ControlManager& control) { control.Wake(); }, 300, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControlManager control(services);
        std::thread other([&] {
            std::this_thread::sleep_for(milliseconds(50));
            row.act(control);
        });
        const auto start = std::chrono::steady_clock::now();
        control.Sleep(row.sleepMilliseconds, row.breakOnCommand);
        const auto slept = std::chrono::steady_clock::now() - start;
        other.join();
        if (row.endsEarly) {
            EXPECT_LT(slept, milliseconds(10000));
        } else {
            EXPECT_GE(slept, milliseconds(row.sleepMilliseconds));
        }
    }
}

// ---- command intake -----------------------------------------------------------

TEST_F(RunControl, ACommandIsHeldReportedToPollingAndHandedOutOnce) {
    ControlManager control(services);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_EQ(control.GetPendingCommand(), ControlCommand());

    Send(ClientCommand::Register, 11, 22, 77);
    Send(ClientCommand::ResendReport, 1, 2, 78);
    EXPECT_TRUE(control.IsPendingCommand());
    ControlCommand seen;
    ASSERT_TRUE(CommandPollingManager::The().LastArrived(ClientCommand::Register, seen));
    EXPECT_EQ(seen.messageId, 77u);
    EXPECT_EQ(seen.argument1, 11u);
    EXPECT_EQ(seen.argument2, 22u);
    // The second command is not read while the first is held.
    EXPECT_FALSE(CommandPollingManager::The().LastArrived(ClientCommand::ResendReport, seen));

    ControlCommand taken = control.GetPendingCommand();
    EXPECT_EQ(taken.command, ClientCommand::Register);
    EXPECT_EQ(taken.argument1, 11u);
    EXPECT_EQ(taken.messageId, 77u);
    EXPECT_NE(Events().find("NewCommandUsed 7 11 22"), std::string::npos);
    EXPECT_EQ(control.GetPendingCommand().command, ClientCommand::ResendReport);
    EXPECT_EQ(control.GetPendingCommand(), ControlCommand());
}

TEST_F(RunControl, DownloadPingPassesItsActionIdAndIsNeverPending) {
    ControlManager control(services);
    const uint64_t actionId = 0x0000000500000007ull;
    ActionManager::The().AddToDownloadPendingList(actionId, ActionManager::cPendingDelay);
    Send(ClientCommand::DownloadPing, 7, 5);
    EXPECT_FALSE(control.IsPendingCommand());
    const PendingList::Entry* entry = ActionManager::The().GetDownloadPendingList().Find(actionId);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->pinged);
    EXPECT_EQ(entry->delay, ActionManager::cPingedDelay);
    EXPECT_EQ(LogEntries(), std::vector<std::string>{"DownloadPing command received"});
    // An action without pending downloads is not given an entry.
    Send(ClientCommand::DownloadPing, 8, 5);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_EQ(ActionManager::The().GetDownloadPendingList().Find(0x0000000500000008ull), nullptr);
    ActionManager::The().RemoveFromDownloadPendingList(actionId);
}

TEST_F(RunControl, GatherActionAtTheCurrentVersionIsLoggedAndDropped) {
    ControlManager control(services);
    // Without an action site the command is dropped silently.
    Send(ClientCommand::GatherAction, 41);
    EXPECT_FALSE(control.IsPendingCommand());

    Site actionSite("actionsite", "http://relay.example:52311/cgi-bin/actionsite", true);
    actionSite.SetVersionInfo(41, ConstManyVersionRef());
    ActionManager::The().SetActionSite(&actionSite);
    Send(ClientCommand::GatherAction, 41);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_EQ(LogEntries(),
              std::vector<std::string>{"GatherAction command received.  Version up to date, gathering skipped."});

    Send(ClientCommand::GatherAction, 42);
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(control.GetPendingCommand().argument1, 42u);
}

TEST_F(RunControl, GatherActionMVComparesTheVersionChecksum) {
    ControlManager control(services);
    Site actionSite("actionsite", "http://relay.example:52311/cgi-bin/actionsite", true);
    ManyVersionOfSize<ManyVersion::fixedSize> version = TextToManyVersion("3,0,12,0,0");
    actionSite.SetVersionInfo(0, version);
    ActionManager::The().SetActionSite(&actionSite);

    // The CRC-32/BZIP2 of the parts 3, 0, 12 as little-endian words.
    WriteWholeFile(dir / "parts", std::string("\x03\0\0\0\0\0\0\0\x0c\0\0\0", 12));
    testsupport::ProcessResult oracle = testsupport::RunPython("oracles/crc32_bzip2.py", {dir / "parts"});
    ASSERT_EQ(oracle.exitCode, 0);
    uint32_t crc = static_cast<uint32_t>(std::stoul(oracle.output));
    ASSERT_EQ(crc, CRC(WithoutTrailingZeroes(version)));

    Send(ClientCommand::GatherActionMV, crc);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_EQ(LogEntries(),
              std::vector<std::string>{"GatherActionMV command received.  Version up to date, gathering skipped."});
    Send(ClientCommand::GatherActionMV, crc ^ 1);
    EXPECT_TRUE(control.IsPendingCommand());
}

TEST_F(RunControl, GatherActionMVWithoutAnActionSiteIsDroppedSilently) {
    ControlManager control(services);
    Send(ClientCommand::GatherActionMV, 1, 0, 4242);
    EXPECT_FALSE(control.IsPendingCommand());
    EXPECT_TRUE(LogEntries().empty());
    // Command polling is not told of it.
    ControlCommand seen;
    if (CommandPollingManager::The().LastArrived(ClientCommand::GatherActionMV, seen)) {
        EXPECT_NE(seen.messageId, 4242u);
    }
}

uint32_t UrlChecksum(const char* url) {
    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(ConstData(url));
    return checksum.Checksum();
}

TEST_F(RunControl, GatherHashBecomesPendingOnlyWhenAGatherWouldFollow) {
    ControlManager control(services);
    const char* url = "http://relay.example:52311/cgi-bin/sitegather?site=patches";
    Site site("patches", url);
    site.SetVersionInfo(12, TextToManyVersion("2,1"));

    struct Row {
        ClientCommandID command;
        uint32_t version;
        uint32_t checksum;
        bool pending;
        std::vector<std::string> lines;
    };
    const uint32_t mvCrc = CRC(WithoutTrailingZeroes(site.GetManyVersion()));
    const Row rows[] = {
        {ClientCommand::GatherHash, 13, UrlChecksum(url), true, {}},
        {ClientCommand::GatherHash, 12, UrlChecksum(url), false,
         {"GatherHash command received.", "Already have this version of site."}},
        {ClientCommand::GatherHash, 12, UrlChecksum("http://other/"), false,
         {"GatherHash command received.", "No matching site."}},
        {ClientCommand::GatherHashMV, mvCrc, UrlChecksum(url), false,
         {"GatherHashMV command received.", "Already have this version of site."}},
        {ClientCommand::GatherHashMV, mvCrc + 1, UrlChecksum(url), true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        SCOPED_TRACE(row.version);
        Log::ResetForTesting();
        std::remove(LogDate(0).PathLocation().FullPathName());
        ControlManager fresh(services);
        // Argument 1 is the URL's checksum, argument 2 the version.
        Send(row.command, row.checksum, row.version);
        EXPECT_EQ(fresh.IsPendingCommand(), row.pending);
        EXPECT_EQ(LogEntries(), row.lines);
    }
}

TEST_F(RunControl, OtherCommandNumbersBecomePendingAndZeroIsNothing) {
    for (ClientCommandID command : {1u, 3u, 4u, 5u, 6u, 7u, 10u, 11u, 12u, 14u, 15u, 17u, 4294967295u}) {
        SCOPED_TRACE(command);
        ControlManager control(services);
        Send(command);
        EXPECT_TRUE(control.IsPendingCommand());
        EXPECT_EQ(control.GetPendingCommand().command, command);
    }
    ControlManager control(services);
    Send(ClientCommand::None);
    EXPECT_FALSE(control.IsPendingCommand());
}

TEST_F(RunControl, ListenerLogLinesAreWrittenOnTheWayToTheCommand) {
    ControlManager control(services);
    CommandQueue().WriteMessage(std::make_unique<UILogData>("Received ZIV10 from 10.0.0.1", false));
    CommandQueue().WriteMessage(std::make_unique<UILogData>("forwarded wake-on-lan", true));
    Send(ClientCommand::Register);
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(LogEntries(), std::vector<std::string>{"Received ZIV10 from 10.0.0.1"});
    EXPECT_NE(Events().find("UDPMessage (forwarded wake-on-lan)"), std::string::npos);
    EXPECT_FALSE(CommandQueue().IsPendingMessage());
}

TEST_F(RunControl, OtherRecordsOnTheCommandQueueAreDiscarded) {
    ControlManager control(services);
    CommandQueue().WriteMessage(std::make_unique<UIListenConfigData>(true, 1, ClientWOLForwardingParameters()));
    CommandQueue().WriteMessage(std::make_unique<UIData>(99));
    Send(ClientCommand::Register, 0, 0, 5);
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(control.GetPendingCommand().messageId, 5u);
    EXPECT_FALSE(CommandQueue().IsPendingMessage());
    EXPECT_TRUE(LogEntries().empty());
}

// The agent's evaluation context carries the interrupter port.
struct TestContext : InspectorContext, InspectorInterrupterPort {};

TEST_F(RunControl, APendingCommandInterruptsTheEvaluation) {
    ControlManager& control = ControlManager::The();
    TestContext context;
    AdviceListReceiver::context = &context;
    context.StartTooSoonTimer();
    services.clock->AdvanceElapsed(TimeInterval::Seconds(3));
    ASSERT_EQ(context.TooSoonTimer().ElapsedTime(), TimeInterval::Seconds(3));

    EXPECT_NO_THROW(context.ThrowInterruptingEvent());
    services.clock->AdvanceElapsed(TimeInterval::Seconds(3));
    Send(ClientCommand::Register);
    EXPECT_THROW(control.ThrowIfMessage(), ControlAction);
    // The command's arrival restarted the too-soon timer.
    EXPECT_EQ(context.TooSoonTimer().ElapsedTime(), TimeInterval());
    EXPECT_THROW(context.ThrowInterruptingEvent(), InspectorInterruption);
    try {
        control.ThrowIfMessage();
    } catch (const DeferredAction& action) {
        EXPECT_EQ(action.Code(), 10u);
        EXPECT_STREQ(action.what(), "ControlAction");
    }
    control.GetPendingCommand();
    EXPECT_NO_THROW(control.ThrowIfMessage());
}

// ---- registration and relay selection ------------------------------------------

TEST_F(RunControl, TakingACommandWhileUnregisteredForcesARegistration) {
    ControlManager control(services);
    control.RunUnregistered(true);
    EXPECT_TRUE(control.IsUnregistered());
    EXPECT_FALSE(control.GetForceRegister());
    Send(ClientCommand::ForceRefresh, 3);
    control.GetPendingCommand();
    EXPECT_TRUE(control.GetForceRegister());
    control.Registered();
    EXPECT_FALSE(control.GetForceRegister());
    EXPECT_FALSE(control.IsUnregistered());
    EXPECT_TRUE(control.AllowGather());
    EXPECT_EQ(control.LastRegistration(), services.Now());
}

TEST_F(RunControl, RegistrationFallsDueAfterItsInterval) {
    SetSettingValueNumeric("_ZIVClient_Register_IntervalSeconds", 3600);
    ControlManager control(services);
    FileLocation siteDirectory(dir.Path().c_str());
    bool needRelaySelect = false;
    // Never registered: due at once.
    EXPECT_TRUE(control.NeedToRegister(siteDirectory, needRelaySelect));
    control.Registered();
    control.RelaySelected("http://relay/gather");
    EXPECT_FALSE(control.NeedToRegister(siteDirectory, needRelaySelect));
    EXPECT_FALSE(needRelaySelect);
    services.Advance(3600);
    EXPECT_FALSE(control.NeedToRegister(siteDirectory, needRelaySelect));
    services.Advance(1);
    EXPECT_TRUE(control.NeedToRegister(siteDirectory, needRelaySelect));
    // Force-register stays until the registration is done.
    services.Advance(-1);
    EXPECT_TRUE(control.NeedToRegister(siteDirectory, needRelaySelect));
    control.Registered();
    EXPECT_FALSE(control.NeedToRegister(siteDirectory, needRelaySelect));
}

TEST_F(RunControl, SettingTheClockBackForcesRegistrationAndRelaySelection) {
    struct Row {
        int64_t back;
        bool forced;
    };
    const Row rows[] = {{600, true}, {301, true}, {300, false}, {10, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.back);
        FakeServices clock;
        ControlManager control(clock);
        FileLocation siteDirectory(dir.Path().c_str());
        bool needRelaySelect = true;
        control.NeedToRegister(siteDirectory, needRelaySelect);
        control.Registered();
        control.RelaySelected("http://relay/gather");
        ASSERT_FALSE(control.NeedToRegister(siteDirectory, needRelaySelect));
        clock.Advance(-row.back);
        EXPECT_EQ(control.NeedToRegister(siteDirectory, needRelaySelect), row.forced);
        EXPECT_EQ(needRelaySelect, row.forced);
        EXPECT_EQ(control.GetForceRelaySelect(), row.forced);
    }
}

TEST_F(RunControl, RelaySelectionFollowsItsRetryTimer) {
    SetSettingValueNumeric("_ZIVClient_RelaySelect_IntervalSeconds", 600);
    SetSettingValueNumeric("_ZIVClient_RelaySelect_MinRetryIntervalSeconds", 60);
    SetSettingValueNumeric("_ZIVClient_RelaySelect_MaxRetryIntervalSeconds", 120);
    ControlManager control(services);
    // Never selected: due.
    EXPECT_TRUE(control.NeedToRelaySelect());
    control.RelaySelected("http://relay/gather");
    EXPECT_FALSE(control.GetForceRelaySelect());
    EXPECT_EQ(control.LastRelaySelection(), services.Now());
    Instant stored;
    ASSERT_TRUE(OptionsManager::The().GetLastRelaySelectTime(stored));
    EXPECT_EQ(stored, services.Now());
    // The random source gives 0: the delay after success is the whole 600 s.
    services.Advance(600);
    EXPECT_FALSE(control.NeedToRelaySelect());
    services.Advance(1);
    EXPECT_TRUE(control.NeedToRelaySelect());

    // A failed attempt while unregistered waits the minimum delay.
    control.RunUnregistered(false);
    EXPECT_TRUE(control.AllowGather());
    EXPECT_FALSE(control.NeedToRelaySelect());
    services.Advance(61);
    EXPECT_TRUE(control.NeedToRelaySelect());
}

TEST_F(RunControl, TheRelaySelectionSettingsAreReadAgainAtMostOnceAMinute) {
    SetSettingValueNumeric("_ZIVClient_RelaySelect_IntervalSeconds", 1200);
    ControlManager control(services);
    control.RelaySelected("http://relay/gather");
    // Read again 590 s on, unchanged.
    services.Advance(590);
    EXPECT_FALSE(control.NeedToRelaySelect());
    // A shorter interval is not seen within the minute after that read...
    SetSettingValueNumeric("_ZIVClient_RelaySelect_IntervalSeconds", 600);
    services.Advance(11);
    EXPECT_FALSE(control.NeedToRelaySelect());
    // ...and is after it: the next try moves in to 600 s after the selection.
    services.Advance(50);
    EXPECT_TRUE(control.NeedToRelaySelect());

    // A clock set back behind the last read reads them again at once.
    SetSettingValueNumeric("_ZIVClient_RelaySelect_IntervalSeconds", 1200);
    ControlManager other(services);
    other.RelaySelected("http://relay/gather");
    services.Advance(590);
    EXPECT_FALSE(other.NeedToRelaySelect());
    SetSettingValueNumeric("_ZIVClient_RelaySelect_IntervalSeconds", 600);
    services.Advance(-1);
    EXPECT_FALSE(other.NeedToRelaySelect());
    services.Advance(12);
    EXPECT_TRUE(other.NeedToRelaySelect());
}

TEST_F(RunControl, IPAddressesAreLookedUpAtMostEveryTwentySeconds) {
    ControlManager control(services);
    control.InitIPAddressList();
    EXPECT_EQ(services.lookups, std::vector<std::string>{"localhost"});
    Instant first = control.IPChanged(services.Now());
    services.Advance(19);
    control.IPChanged(services.Now());
    EXPECT_EQ(services.lookups.size(), 1u);
    services.Advance(1);
    services.addresses = {0x7F000001u, 0x0A000005u};
    Instant second = control.IPChanged(services.Now());
    EXPECT_EQ(services.lookups.size(), 2u);
    EXPECT_EQ(second, services.Now());
    EXPECT_NE(second, first);

    uint32_t count = 0;
    const uint32_t* addresses = nullptr;
    control.GetIPAddressList(count, &addresses);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(addresses[1], 0x0A000005u);

    // A clock set back looks again at once.
    services.Advance(-3600);
    control.IPChanged(services.Now());
    EXPECT_EQ(services.lookups.size(), 3u);

    // "localhost" failing falls back to "LocalHost"; both failing keeps the time.
    services.resolves = false;
    services.Advance(3600 + 60);
    EXPECT_EQ(control.IPChanged(services.Now()), second);
    EXPECT_EQ(services.lookups.back(), "LocalHost");
}

TEST_F(RunControl, AnAddressChangeKeepingTheAdapterAddressDoesNotCount) {
    OptionsManager::The().SetListenPort(52311, "00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.5_1");
    ControlManager control(services);
    services.addresses = {0x0A000005u};
    control.Registered();
    Instant before = control.IPChanged(services.Now());
    services.Advance(30);
    services.addresses = {0x0A000005u, 0xC0A80102u};
    EXPECT_EQ(control.IPChanged(services.Now()), before);

    // The adapter's address gone: it counts.
    services.Advance(30);
    services.addresses = {0xC0A80102u};
    EXPECT_EQ(control.IPChanged(services.Now()), services.Now());

    // Unregistered, every change counts.
    control.RunUnregistered(true);
    services.Advance(30);
    services.addresses = {0xC0A80102u, 0x0A000005u};
    EXPECT_EQ(control.IPChanged(services.Now()), services.Now());
}

TEST_F(RunControl, AnIPChangeForcesRegistrationAndRelaySelection) {
    ControlManager control(services);
    FileLocation siteDirectory(dir.Path().c_str());
    bool needRelaySelect = false;
    control.NeedToRegister(siteDirectory, needRelaySelect);
    control.Registered();
    control.RelaySelected("http://relay/gather");
    ASSERT_FALSE(control.NeedToRegister(siteDirectory, needRelaySelect));
    services.Advance(30);
    services.addresses = {0xC0A80102u};
    EXPECT_TRUE(control.NeedToRegister(siteDirectory, needRelaySelect));
    EXPECT_TRUE(needRelaySelect);
}

TEST_F(RunControl, TheSelectedRelaySurvivesARestartForTheSameGatherUrl) {
    HostSelectorEntry relay;
    relay.name = "relay.example";
    relay.address = 0x0A000007u;
    relay.port = 52311;
    relay.minimumDistance = 2;
    relay.maximumDistance = 2;
    relay.gateways[0] = 0x0A000001u;
    relay.gateways[1] = 0x0A000002u;
    // Bytes that must not survive raw in an option: a zero, a '%', a CR.
    relay.expiry = Instant(static_cast<int64_t>(0x250D0000) * cSecond);
    SetSelectedHostSelectorEntry(relay);
    {
        ControlManager control(services);
        control.RelaySelected("http://relay.example:52311/cgi-bin/gather");
    }
    bool found = false;
    Stringy stored = UnixPlatform::ZIVGlobalOptionStore().GetString("HostSelector", found);
    ASSERT_TRUE(found);
    for (char c : std::string(stored.CString())) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '%' || c == '\r');
    }
    EXPECT_NE(std::string(stored.CString()).find('\r'), std::string::npos);
    EXPECT_EQ(UnixPlatform::ZIVGlobalOptionStore().GetString("GatherUrl", found),
              "http://relay.example:52311/cgi-bin/gather");

    // The next run restores it for the same URL...
    SetSelectedHostSelectorEntry(HostSelectorEntry());
    FakeServices later;
    later.clock->SetNow(services.Now() + TimeInterval::Seconds(60));
    ControlManager restarted(later);
    FileLocation siteDirectory(dir.Path().c_str());
    EXPECT_FALSE(restarted.InitLastRelaySelectTime(siteDirectory, "http://relay.example:52311/cgi-bin/gather"));
    EXPECT_EQ(SelectedHostSelectorEntry(), relay);
    EXPECT_EQ(restarted.LastRelaySelection(), services.Now());

    // ...and not for another one.
    ControlManager moved(later);
    HostSelectorEntry untouched;
    untouched.name = "kept";
    EXPECT_FALSE(moved.LoadSelectedRelay(untouched, "http://other/cgi-bin/gather"));
    EXPECT_EQ(untouched.name, "kept");
    moved.InitLastRelaySelectTime(siteDirectory, "http://other/cgi-bin/gather");
    EXPECT_TRUE(SelectedHostSelectorEntry().name.empty());
}

TEST_F(RunControl, TheStoredRelayIsReadBackFromTheConfigurationFile) {
    HostSelectorEntry relay;
    relay.name = "relay.example";
    relay.address = 0x0A000007u;
    relay.port = 52311;
    relay.minimumDistance = 1;
    relay.gateways[0] = 0x0A0D0D01u;
    // Every byte value in the expiry and the port, the carriage return included.
    relay.expiry = Instant(static_cast<int64_t>(0x0D0A2500) * cSecond);
    SetSelectedHostSelectorEntry(relay);
    ControlManager control(services);
    control.RelaySelected("http://relay.example:52311/cgi-bin/gather");
    // A new process reads the options from the file, not from memory.
    ASSERT_NE(ReadWholeFile(dir / "client.ini").find("HostSelector"), std::string::npos);
    ResetConfigurationForTesting();
    HostSelectorEntry restored;
    ASSERT_TRUE(control.LoadSelectedRelay(restored, "http://relay.example:52311/cgi-bin/gather"));
    EXPECT_EQ(restored, relay);
}

TEST_F(RunControl, AStoredRelayThatCannotBeReadIsIgnored) {
    UnixPlatform::ZIVGlobalOptionStore().SetString("HostSelector", "%00%00%00%09abc");
    UnixPlatform::ZIVGlobalOptionStore().SetString("GatherUrl", "http://relay/gather");
    ControlManager control(services);
    HostSelectorEntry entry;
    entry.name = "previous";
    EXPECT_FALSE(control.LoadSelectedRelay(entry, "http://relay/gather"));
    EXPECT_EQ(entry, HostSelectorEntry());
}

TEST_F(RunControl, ARelayTooLargeForItsBufferIsNotStored) {
    HostSelectorEntry relay;
    relay.name = std::string(1000, 'r');
    SetSelectedHostSelectorEntry(relay);
    ControlManager control(services);
    EXPECT_THROW(control.SaveSelectedRelay("http://relay/gather"), DataTooSmall);
    bool found = true;
    UnixPlatform::ZIVGlobalOptionStore().GetString("HostSelector", found);
    EXPECT_FALSE(found);
}

TEST_F(RunControl, ClearingTheRelayStoresEmptyOptionsAndTheTime1970) {
    ControlManager control(services);
    control.RelaySelected("http://relay/gather");
    control.ClearSelectedRelay();
    bool found = false;
    EXPECT_EQ(UnixPlatform::ZIVGlobalOptionStore().GetString("HostSelector", found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(UnixPlatform::ZIVGlobalOptionStore().GetString("GatherUrl", found), "");
    EXPECT_EQ(control.LastRelaySelection(), Instant());
    Instant stored;
    ASSERT_TRUE(OptionsManager::The().GetLastRelaySelectTime(stored));
    EXPECT_EQ(stored, Instant());
    // A success dated before the last attempt leaves the retry timer's
    // schedule as it was; a relay selection is asked for explicitly.
    EXPECT_FALSE(control.NeedToRelaySelect());
    control.ForceRelaySelect();
    EXPECT_TRUE(control.NeedToRelaySelect());
}

// A stored selection time at or beyond the ends of the clock's range (a
// damaged file) is taken at the nearest end without overflowing; one later
// than now (a clock set back since it was stored) makes selection due, so
// neither end stops relay selection for good.
TEST_F(RunControl, AStoredRelaySelectionTimeAtTheEndsOfTheRangeSaturates) {
    const struct {
        const char* stored;
        Instant kept;
    } rows[] = {
        {"9223372036854775807", Instant()},
        {"9223372036855", Instant()},
        {"9223372036854775808", Instant::Never()},
        {"18446734850337514761", Instant::Never()},
    };
    SetSettingValueNumeric("_ZIVClient_RelaySelect_IntervalSeconds", 600);
    FileLocation siteDirectory(dir.Path().c_str());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        UnixPlatform::ZIVGlobalOptionStore().SetString("LastRelaySelectTime", row.stored);
        ControlManager control(services);
        EXPECT_TRUE(control.InitLastRelaySelectTime(siteDirectory, "http://relay/gather"));
        EXPECT_EQ(control.LastRelaySelection(), row.kept);
        control.RelaySelected("http://relay/gather");
        EXPECT_EQ(control.LastRelaySelection(), services.Now());
        services.Advance(600);
        EXPECT_FALSE(control.NeedToRelaySelect());
        services.Advance(1);
        EXPECT_TRUE(control.NeedToRelaySelect());
    }
}

// ---- the listener -----------------------------------------------------------------

TEST_F(RunControl, TheListenerConfigurationCarriesTheForwardingParameters) {
    SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingEnable", true);
    SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingDebugLogging", true);
    SetSettingValueNumeric("_ZIVClient_Comm_WakeOnLanForwardingPacketsPerSecond", 25);
    SetSettingValueString("_ZIVClient_Comm_WakeOnLanForwardingSubnetPassword", "secret-password");
    OptionsManager::The().SetListenPort(52311, "00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1");
    // The selected relay is still the one before the registration.
    HostSelectorEntry previous;
    previous.address = 0x0A000109u;
    SetSelectedHostSelectorEntry(previous);
    ControlManager control(services);
    control.Registered(0x0A000105u);

    auto configurations = ListenConfigurations();
    ASSERT_EQ(configurations.size(), 1u);
    const UIListenConfigData& c = *configurations[0];
    // Forward requests will be taken from the registered relay alone.
    EXPECT_EQ(c.parameters.relayAddress, 0x0A000105u);
    EXPECT_TRUE(c.listen);
    EXPECT_EQ(c.port, 52311);
    EXPECT_TRUE(c.parameters.forwardingEnabled);
    EXPECT_TRUE(c.parameters.debugLogging);
    EXPECT_EQ(c.parameters.adapterAddress, 0xC0A80111u);
    EXPECT_EQ(c.parameters.subnetAddress, 0xC0A80100u);
    EXPECT_EQ(c.parameters.subnetMask, 0xFFFFFF00u);
    EXPECT_EQ(c.parameters.packetsPerSecond, 25u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.parameters.subnetPassword), 8), "secret-p");
    EXPECT_EQ(LogEntries(),
              std::vector<std::string>{
                  "Configuring listener as wake-on-lan forwarder(AdapterInfo=00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1)."});
    // The password reaches neither file.
    EXPECT_EQ(Events().find("secret"), std::string::npos);
}

TEST_F(RunControl, TheListenerTrustsTheRelayOfTheLastRegistration) {
    SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingEnable", true);
    OptionsManager::The().SetListenPort(52311, "00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1");
    ControlManager control(services);
    struct Step {
        const char* what;
        std::function<void()> run;
        uint32_t trusted;
    };
    const Step steps[] = {
        {"unregistered at first", [&] { control.RunUnregistered(true); }, 0},
        {"first registration", [&] { control.Registered(0x0A000105u); }, 0x0A000105u},
        {"unregistered afterwards", [&] { control.RunUnregistered(false); }, 0x0A000105u},
        {"registration through another relay", [&] { control.Registered(0x0A000207u); }, 0x0A000207u},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        auto configurations = ListenConfigurations();
        ASSERT_EQ(configurations.size(), 1u);
        EXPECT_TRUE(configurations[0]->parameters.forwardingEnabled);
        EXPECT_EQ(configurations[0]->parameters.relayAddress, step.trusted);
        EXPECT_EQ(control.RegisteredRelayAddress(), step.trusted);
    }
}

TEST_F(RunControl, AShortPasswordIsPaddedAndAZeroPrefixMaskIsAllOnes) {
    SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingEnable", true);
    SetSettingValueString("_ZIVClient_Comm_WakeOnLanForwardingSubnetPassword", "ab");
    OptionsManager::The().SetListenPort(6603, "00-14-4f-0a-1b-2c_10.1.2.3/0_10.1.2.3_0");
    EMsg::ConfigureForTesting(9, EMsg::cDefaultMaxSize, (dir / "events.txt").c_str());
    ControlManager control(services);
    control.ListenForCommands();
    auto configurations = ListenConfigurations();
    ASSERT_EQ(configurations.size(), 1u);
    const ClientWOLForwardingParameters& p = configurations[0]->parameters;
    EXPECT_TRUE(p.forwardingEnabled);
    EXPECT_EQ(p.subnetMask, 0xFFFFFFFFu);
    // Debug logging needs the UDP events (detail 10) as well.
    EXPECT_FALSE(p.debugLogging);
    EXPECT_EQ(p.packetsPerSecond, 10u);
    const uint8_t expected[8] = {'a', 'b', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p.subnetPassword, expected, 8), 0);
}

TEST_F(RunControl, AnUnreadableAdapterDescriptionConfiguresPlainListening) {
    SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingEnable", true);
    OptionsManager::The().SetListenPort(6603, "not an adapter\r\n   Forged entry");
    ControlManager control(services);
    control.ListenForCommands();
    auto configurations = ListenConfigurations();
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_TRUE(configurations[0]->listen);
    EXPECT_FALSE(configurations[0]->parameters.forwardingEnabled);
    EXPECT_EQ(configurations[0]->parameters.adapterAddress, 0u);
    // The relay's text cannot start a log line of its own.
    EXPECT_EQ(LogEntries(),
              (std::vector<std::string>{
                  "Configuring listener failed to initialize as wake-on-lan forwarder(AdapterInfo=not an adapter     "
                  "Forged entry).",
                  "Configuring listener without wake-on-lan"}));
}

TEST_F(RunControl, ListeningOffOrWithoutForwarding) {
    ControlManager control(services);
    control.ListenForCommands();
    SetSettingValueBoolean("_ZIVClient_Comm_ListenEnable", false);
    control.ListenForCommands();
    auto configurations = ListenConfigurations();
    ASSERT_EQ(configurations.size(), 2u);
    EXPECT_TRUE(configurations[0]->listen);
    EXPECT_EQ(configurations[0]->port, 6603);
    EXPECT_FALSE(configurations[1]->listen);
    EXPECT_EQ(LogEntries(),
              (std::vector<std::string>{"Configuring listener without wake-on-lan", "Configuring listener disabled"}));
}

TEST_F(RunControl, ReconfiguringTheListenerKeepsAHeldCommand) {
    ControlManager control(services);
    Send(ClientCommand::ForceRefresh, 9, 0, 500);
    ASSERT_TRUE(control.IsPendingCommand());
    // Registration reconfigures the listener while the command is held; the
    // command was already reported to command polling, so it must survive.
    control.Registered();
    control.RunUnregistered(true);
    EXPECT_TRUE(control.IsPendingCommand());
    ControlCommand taken = control.GetPendingCommand();
    EXPECT_EQ(taken.command, ClientCommand::ForceRefresh);
    EXPECT_EQ(taken.messageId, 500u);
}

// ---- sites ----------------------------------------------------------------------

TEST_F(RunControl, ChangedSitesAreSavedAndAFailureAsksForAFullReport) {
    Site good("alpha", "http://relay/alpha");
    Site bad("beta", "http://relay/beta");
    Site unchanged("gamma", "http://relay/gamma");
    unchanged.Save();
    ASSERT_FALSE(unchanged.Changed());
    // beta's data cannot be moved into place.
    FileSystemCallsOverride calls;
    static const std::string* s_badName;
    std::string badData = StoragePath::GetSiteDataFileLocation("beta").FullPathName();
    s_badName = &badData;
    calls.Calls().Rename = [](const char* from, const char* to) -> int {
        if (*s_badName == to) {
            errno = EACCES;
            return -1;
        }
        return FileSystemCalls::Real().Rename(from, to);
    };
    ControlManager control(services);
    control.SaveChangedSites();
    EXPECT_FALSE(good.Changed());
    EXPECT_TRUE(bad.Changed());
    EXPECT_TRUE(testsupport::PathExists(StoragePath::GetSiteDataFileLocation("alpha").FullPathName()));
    std::string events = Events();
    EXPECT_NE(events.find("DebugMessage SaveChangedSites: saving site (alpha)"), std::string::npos);
    EXPECT_NE(events.find("DebugMessage SaveChangedSites: saving site (beta)"), std::string::npos);
    EXPECT_EQ(events.find("saving site (gamma)"), std::string::npos);
    EXPECT_NE(events.find("Failed saving site, setup for full report."), std::string::npos);
    EXPECT_TRUE(testsupport::PathExists((dir / "__ZIVData/__Global/__fullReportNeeded")));
}

TEST_F(RunControl, ASiteNameCannotSplitItsEventLine) {
    Site site("odd\nname", "http://relay/odd");
    ControlManager control(services);
    control.SaveChangedSites();
    std::string events = Events();
    EXPECT_NE(events.find("DebugMessage SaveChangedSites: saving site (odd name)\n"), std::string::npos);
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 1);
}

// ---- network connection ---------------------------------------------------------

TEST_F(RunControl, ConnectingToTheNetworkTriggersOneConnectionEvent) {
    SetSettingValueBoolean("_ZIVClient_Comm_EnableConnectionTriggers", true);
    AuthenticationHandler auth;
    ControlManager control(services);
    control.RunUnregistered(true);
    uint32_t polls = CommandPollingManager::The().PollRequests();

    SetSettingValueBoolean("_ZIVClient_Comm_ConnectedToZIVNetwork", false);
    EXPECT_FALSE(control.GetConnectedToZIVNetwork(auth));
    EXPECT_EQ(Events().find("Client detected possible network connection event."), std::string::npos);
    EXPECT_FALSE(control.GetForceRegister());

    SetSettingValueBoolean("_ZIVClient_Comm_ConnectedToZIVNetwork", true);
    EXPECT_TRUE(control.GetConnectedToZIVNetwork(auth));
    EXPECT_TRUE(control.GetConnectedToZIVNetwork(auth));
    std::string events = Events();
    size_t first = events.find("Client detected possible network connection event.");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(events.find("Client detected possible network connection event.", first + 1), std::string::npos);
    EXPECT_TRUE(control.GetForceRegister());
    EXPECT_TRUE(RelaySelector::The().RetryNow());
    EXPECT_EQ(CommandPollingManager::The().PollRequests(), polls + 1);
    EXPECT_TRUE(GatherManager::The().NonTimerRetryDue());
    EXPECT_TRUE(ReportManager::The().ForceReportPending());
    EXPECT_TRUE(ActionManager::The().GetNonTimerTrigger());
}

TEST_F(RunControl, LeavingTheNetworkOnlyStoresTheFlag) {
    SetSettingValueBoolean("_ZIVClient_Comm_EnableConnectionTriggers", true);
    AuthenticationHandler auth;
    ControlManager control(services);
    // Absent, the setting reads yes: nothing changes.
    EXPECT_TRUE(control.GetConnectedToZIVNetwork(auth));
    control.SetConnectedToZIVNetwork(false, auth);
    bool connected = true;
    ASSERT_TRUE(GetSettingValueBoolean("_ZIVClient_Comm_ConnectedToZIVNetwork", connected, true));
    EXPECT_FALSE(connected);
    EXPECT_EQ(Events().find("Client detected possible network connection event."), std::string::npos);
    EXPECT_FALSE(ReportManager::The().ForceReportPending());
    control.SetConnectedToZIVNetwork(true, auth);
    ASSERT_TRUE(GetSettingValueBoolean("_ZIVClient_Comm_ConnectedToZIVNetwork", connected, false));
    EXPECT_TRUE(connected);
    EXPECT_TRUE(ReportManager::The().ForceReportPending());
}

TEST_F(RunControl, WithoutTriggersAConnectionEventOnlyWritesItsEvent) {
    AuthenticationHandler auth;
    ControlManager control(services);
    control.RunUnregistered(true);
    uint32_t polls = CommandPollingManager::The().PollRequests();
    control.TriggerConnectionEvent(auth);
    EXPECT_NE(Events().find("Client detected possible network connection event."), std::string::npos);
    EXPECT_EQ(CommandPollingManager::The().PollRequests(), polls);
    EXPECT_FALSE(control.GetForceRegister());
    EXPECT_FALSE(RelaySelector::The().RetryNow());
    EXPECT_FALSE(GatherManager::The().NonTimerRetryDue());
    EXPECT_FALSE(ReportManager::The().ForceReportPending());
    EXPECT_FALSE(ActionManager::The().GetNonTimerTrigger());
}

TEST_F(RunControl, ClientResetAndGatherFlags) {
    ControlManager control(services);
    EXPECT_FALSE(control.GetClientResetPending());
    control.SetSoftClientResetPending();
    EXPECT_TRUE(control.GetClientResetPending());
    EXPECT_FALSE(control.GetHardClientResetPending());
    control.SetHardClientResetPending();
    EXPECT_TRUE(control.GetHardClientResetPending());
    control.ClearClientResetPending();
    EXPECT_FALSE(control.GetClientResetPending());
    control.SetGatherAllPending(true);
    control.SetGatherSelectedPending(true);
    EXPECT_TRUE(control.GetGatherAllPending() && control.GetGatherSelectedPending());
    control.ClearAllowGather();
    EXPECT_FALSE(control.AllowGather());
}

}  // namespace
