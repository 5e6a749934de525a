// The service loop's cycle over the real managers on a test clock: the guard
// of the content steps (an exception there costs an event message and the
// command still runs; one from the command step leaves the loop), the end of
// the loop without an action site, one command per cycle in source order,
// the command-poll timer, and the gather permission while unregistered.
#include "agent/ServiceLoop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/ActionCommandSlot.h"
#include "agent/hooks/ProcessSamplingHooks.h"
#include "evaluation/EvaluationHooks.h"
#include "runtime/options/OptionsManager.h"
#include "support/SimulatedClock.h"
#include "uilink/UICommandData.h"
#include "uilink/UIConnect.h"
#include "ServiceLoopFixture.h"

namespace {

using looptest::gSync;

constexpr int64_t cSecond = 1000000;

class ServiceLoop : public looptest::ServiceLoopWorld {
protected:
    void SetUp() override {
        ServiceLoopWorld::SetUp();
        gClock.SetSleepMovesTime(false);
        gClock.SetNow(Instant(1798372800 * cSecond));
        state.logger = &measure.logger;
        state.unregisteredSince = gClock.Now();
        state.changeWatcherOn = OptionsManager::The().GetUseChangeWatcher();
        // A report was just attempted: the passes of these tests send none.
        ReportManager::The().MutableState().lastSendAttempt = Instant::Now();
    }

    // The client log's dispatch lines since the last call (registration and
    // run control write theirs too).
    std::vector<std::string> CommandLines() {
        std::vector<std::string> lines;
        for (const std::string& line : NewLogLines())
            if (line.find(" command ") != std::string::npos) lines.push_back(line);
        return lines;
    }

    // The event-message file's text.
    std::string Events() const {
        try {
            return testsupport::ReadWholeFile(dir / "events.txt");
        } catch (...) {
            return "";
        }
    }

    // The process's clock: it moves only when a test moves it; the sleeps
    // take no time.
    static SimulatedClock gClock;

    testsupport::TempDir logs;
    looptest::TestMeasureLogger measure{logs};
    ClockOverride clock{gClock};
    testsupport::EMsgOverride eventMessages{100, dir / "events.txt"};
    ServiceLoopState state;
};

SimulatedClock ServiceLoop::gClock;

TEST_F(ServiceLoop, AnExceptionOfTheContentStepsCostsAnEventAndTheCommandStillRuns) {
    const int child = looptest::InEvaluatingChild([&] {
        ControlManager::The().SetGatherAllPending(true);
        gSync.throwNotFound = true;
        SetActionCommand(ClientCommand::Register, 0, 0);
        EXPECT_EQ(Events().find("UnexpectedError"), std::string::npos);
        EXPECT_TRUE(RunServiceCycle(state));
        EXPECT_EQ(gSync.sites.size(), 1u) << "the gather of all sites threw at its first site";
        EXPECT_NE(Events().find("UnexpectedError"), std::string::npos);
        EXPECT_EQ(CommandLines(), std::vector<std::string>{"Register command received"});
        EXPECT_TRUE(ControlManager::The().GetForceRegister());
        EXPECT_TRUE(ControlManager::The().GetGatherAllPending()) << "the request stays for the next cycle";
        EXPECT_FALSE(ControlManager::The().GetStopRequest());
    });
    EXPECT_EQ(child, 0);
}

TEST_F(ServiceLoop, AFileErrorOfTheCommandStepLeavesTheLoop) {
    const int child = looptest::InEvaluatingChild([&] {
        gSync.throwWhenCommanded = true;
        SetActionCommand(ClientCommand::GatherAction, cActionSiteVersion + 1, 0);
        EXPECT_THROW(RunServiceLoop(state), FileNotFoundError);
        EXPECT_EQ(CommandLines(), std::vector<std::string>{
                                     "GatherAction command received.  Version difference, gathering action site."});
        EXPECT_EQ(Events().find("UnexpectedError"), std::string::npos);
        EXPECT_FALSE(ControlManager::The().GetStopRequest()) << "the caller turns it into its stop reason";
    });
    EXPECT_EQ(child, 0);
}

TEST_F(ServiceLoop, WithoutAnActionSiteTheLoopEndsWithReasonFour) {
    const int child = looptest::InEvaluatingChild([&] {
        ActionManager::The().SetActionSite(nullptr);
        SetActionCommand(ClientCommand::Register, 0, 0);
        RunServiceLoop(state);
        EXPECT_EQ(ControlManager::The().GetStopReason(), 4u);
        EXPECT_TRUE(CommandLines().empty()) << "no command is taken";
    });
    EXPECT_EQ(child, 0);
}

TEST_F(ServiceLoop, OneCommandACycleFromTheListenerBeforeThePoll) {
    const int child = looptest::InEvaluatingChild([&] {
        CommandPollingManager::The().ReadPollBody("x-ziv-command-resendreport: 77 1 2\r\n");
        CommandQueue().WriteMessage(
            std::make_unique<UICommandData>(ControlCommand{ClientCommand::Register, 0, 0, 501}));
        EXPECT_TRUE(RunServiceCycle(state));
        EXPECT_EQ(CommandLines(), std::vector<std::string>{"Register command received"});
        EXPECT_TRUE(RunServiceCycle(state));
        EXPECT_EQ(CommandLines(), std::vector<std::string>{"ResendReport command received"});
        EXPECT_TRUE(RunServiceCycle(state));
        EXPECT_TRUE(CommandLines().empty());
    });
    EXPECT_EQ(child, 0);
}

TEST_F(ServiceLoop, CommandsArePolledOncePerIntervalAndAfterTheClockGoesBack) {
    config.SetSetting("_ZIVClient_Comm_CommandPollEnable", "1");
    config.SetSetting("_ZIVClient_Comm_CommandPollIntervalSeconds", "60");
    config.Write();
    const int child = looptest::InEvaluatingChild([&] {
        const Instant start = gClock.Now();
        struct Step {
            int64_t secondsFromStart;
            uint32_t polls;
        };
        // The first cycle polls; exactly the interval later does not count.
        const Step steps[] = {{0, 1}, {1, 1}, {60, 1}, {61, 2}, {121, 2}, {122, 3}, {100, 4}, {100, 4}};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.secondsFromStart);
            gClock.SetNow(start + TimeInterval::Seconds(step.secondsFromStart));
            EXPECT_TRUE(RunServiceCycle(state));
            EXPECT_EQ(CommandPollingManager::The().PollRequests(), step.polls);
        }
    });
    EXPECT_EQ(child, 0);
}

bool RefuseEveryAttempt(const Stringy&, bool& relayRefused, bool&, uint16_t, uint16_t, ClientMeasureLogger&) {
    relayRefused = true;
    return false;
}

TEST_F(ServiceLoop, ANewlyUnregisteredAgentStopsGatheringUntilRegisteredAgain) {
    const int child = looptest::InEvaluatingChild([&] {
        // Every relay refuses; the stored computer id keeps the agent going unregistered.
        InnerRelaySelector::SetRegistrationAttemptForTesting(&RefuseEveryAttempt);
        OptionsManager::The().SetComputerId(31);
        state.unregisteredSince = gClock.Now() - TimeInterval::Seconds(86400);
        gClock.Advance(TimeInterval::Seconds(100));
        ASSERT_TRUE(RunServiceCycle(state));
        ControlManager& control = ControlManager::The();
        EXPECT_TRUE(control.IsUnregistered());
        EXPECT_FALSE(control.AllowGather());
        EXPECT_EQ(state.unregisteredSince, gClock.Now());
        EXPECT_FALSE(CanGatherNow(state.unregisteredSince));
        EXPECT_TRUE(gSync.sites.empty()) << "no automatic gather while unregistered";

        // Registered again: every site is gathered in the same cycle.
        InnerRelaySelector::SetRegistrationAttemptForTesting(&looptest::AcceptEveryAttempt);
        control.ForceRegister();
        gClock.Advance(TimeInterval::Seconds(1));
        ASSERT_TRUE(RunServiceCycle(state));
        EXPECT_FALSE(control.IsUnregistered());
        EXPECT_NE(gSync.Find("actionsite"), nullptr);
        EXPECT_NE(gSync.Find("othersite"), nullptr);
        EXPECT_FALSE(control.GetGatherAllPending());
    });
    EXPECT_EQ(child, 0);
}

TEST_F(ServiceLoop, GatheringWhileUnregisteredWaitsForPermissionAndTheInhibitTime) {
    config.SetSetting("_ZIVClient_RelaySelect_GatherInhibitSeconds", "120");
    config.Write();
    ControlManager& control = ControlManager::The();
    const Instant since = gClock.Now();
    struct Row {
        const char* what;
        bool unregistered;
        bool allowGather;
        int64_t microsecondsAfter;
        bool canGather;
    };
    const Row rows[] = {
        {"registered", false, false, 0, true},
        {"unregistered, not allowed", true, false, 500 * cSecond, false},
        {"unregistered, inside the inhibit time", true, true, 60 * cSecond, false},
        {"unregistered, exactly the inhibit time", true, true, 120 * cSecond, false},
        {"unregistered, just past the inhibit time", true, true, 120 * cSecond + 1, true},
        {"unregistered, clock set back", true, true, -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.unregistered) {
            control.RunUnregistered(!row.allowGather);
            if (!row.allowGather) control.ClearAllowGather();
        } else {
            control.Registered();
            control.ClearAllowGather();
        }
        gClock.SetNow(since + TimeInterval(row.microsecondsAfter));
        EXPECT_EQ(CanGatherNow(since), row.canGather);
    }
}

TEST(ProcessSampling, WaitsForStartUpAndThenServesSubstitutions) {
    testconfig::TestConfigFile config;
    // In a child: the table and the enabling mark are the process's own.
    const int child = testsupport::RunInChild([] {
        HookOverride<EvaluationHooks> hooks;
        InstallProcessSamplingHooks();
        ProcessTable& table = ProcessTable::TheProcessTable();
        const uint32_t before = table.GetGeneration();
        const Instant sampled = table.SamplingTime();
        EvaluationHooks::The().SampleProcessTable();
        UpdateClientProcessTable(false);
        // Nothing is sampled before start-up enables it.
        if (table.GetGeneration() != before || table.SamplingTime() != sampled) return 1;
        // This child is a process the table has not seen yet.
        UpdateClientProcessTable(true);
        if (table.GetGeneration() == before) return 2;
        // Once enabled, a substitution's sample sees a process started since.
        const uint32_t enabled = table.GetGeneration();
        const pid_t waiting = fork();
        if (waiting == 0) {
            pause();
            _exit(0);
        }
        EvaluationHooks::The().SampleProcessTable();
        const bool seen = table.GetGeneration() != enabled;
        kill(waiting, SIGKILL);
        waitpid(waiting, nullptr, 0);
        return seen ? 0 : 4;
    });
    EXPECT_EQ(child, 0);
}

}  // namespace
