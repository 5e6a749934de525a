// The restart sequence of the action manager: the shutdown command (a
// recorder in place of the platform's), one attempt a minute on a
// simulated clock, the logged-in user asked again, the abandon limit with
// and without forceRun, the report after abandoning; and the restart marks
// that start-up clears once the computer has restarted.
#include "actions/lifecycle/ActionRestartSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActiveActionFixture.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/unix/RestartPending.h"
#include "runtime/unix/ShutdownCommand.h"

namespace activeaction {
namespace {

using Arguments = std::vector<std::string>;

// What the shutdown layer was asked, and what it answers.
struct ShutdownRecorder {
    std::vector<Arguments> calls;
    int status = 0;
} gShutdown;
int RecordShutdown(const Arguments& arguments) {
    gShutdown.calls.push_back(arguments);
    return gShutdown.status;
}

bool gLocalLogin = false;
bool gRemoteLogin = false;
bool LocalLogin() { return gLocalLogin; }
bool RemoteLogin() { return gRemoteLogin; }

int gSendChanges = 0;
void CountSendChanges() { ++gSendChanges; }

std::vector<ActionRequestContent> gRequests;
void RecordRequest(const ActionRequestContent& request) { gRequests.push_back(request); }

const Arguments cRestart = {"/usr/sbin/shutdown", "-r", "now"};
const Arguments cShutdown = {"/usr/sbin/shutdown", "-h", "now"};

class ActionRestartSequenceTest : public ActiveActionFixture {
protected:
    ActionRestartSequenceTest() : ActiveActionFixture(true) {}

    void SetUp() override {
        ActiveActionFixture::SetUp();
        gShutdown = {};
        gActionClock.SetNow(cNow);
        gLocalLogin = gRemoteLogin = false;
        gSendChanges = 0;
        gRequests.clear();
        m_ui.Hooks().PostActionRequest = &RecordRequest;
        m_shutdownCalls.Calls().Run = &RecordShutdown;
        m_login.Hooks().ExistsUILocalLogin = &LocalLogin;
        m_login.Hooks().ExistsUIRemoteLogin = &RemoteLogin;
        m_reports.Hooks().SendChanges = &CountSendChanges;
    }

    static ActionManager& Manager() { return ActionManager::The(); }
    static ActionRestartSequence& Restart() { return Manager().Restart(); }
    // One step of the manager at the clock's time plus seconds.
    static void StepAt(double seconds) {
        gActionClock.SetNow(cNow + TimeInterval(static_cast<int64_t>(seconds * cSecond)));
        TimeInterval budget = TimeInterval::Seconds(1);
        Manager().DoWork(0, budget);
    }
    void SetAbandonMinutes(const char* minutes) {
        m_config.SetSetting("_ZIVClient_ActionManager_ForceShutdownAbandonMinutes", minutes);
        m_config.Write();
    }

    ActionManagerOverride m_manager;
    HookOverride<ActionUIHooks> m_ui;
    UnixPlatform::ShutdownCallsOverride m_shutdownCalls;
    HookOverride<ConsoleLoginHooks> m_login;
    HookOverride<ActionReportHooks> m_reports;
};

TEST_F(ActionRestartSequenceTest, OneAttemptAMinuteWithTheLinuxCommand) {
    const std::string events = m_dir / "events.txt";
    testsupport::EMsgOverride eventMessages{100, events};
    Restart().Arm(5, ActionShellParser::Restart, true);
    ASSERT_FALSE(OptionsManager::The().GetRestartAttempted());
    StepAt(0);
    ASSERT_EQ(gShutdown.calls.size(), 1u);
    EXPECT_EQ(gShutdown.calls[0], cRestart);
    EXPECT_EQ(Restart().Timer(), cNow);
    EXPECT_EQ(Restart().Attempts(), 1u);
    EXPECT_TRUE(Restart().Pending());
    EXPECT_TRUE(OptionsManager::The().GetRestartAttempted());
    EXPECT_NE(testsupport::ReadWholeFile(events).find("Attempting shutdown/restart"), std::string::npos);
    EXPECT_NE(testsupport::ReadWholeFile(events).find("/usr/sbin/shutdown -r now"), std::string::npos);

    // Within the minute (its last microsecond included) the attempt runs on.
    for (double at : {1.0, 30.0, 60.0}) {
        SCOPED_TRACE(at);
        StepAt(at);
        EXPECT_EQ(gShutdown.calls.size(), 1u);
        EXPECT_TRUE(Restart().Pending());
    }
    StepAt(60.000001);
    EXPECT_EQ(gShutdown.calls.size(), 2u);
    EXPECT_EQ(Restart().Attempts(), 2u);

    // A shutdown halts the machine.
    ActionManagerOverride fresh;
    Restart().Arm(5, ActionShellParser::Shutdown, false);
    StepAt(0);
    ASSERT_EQ(gShutdown.calls.size(), 3u);
    EXPECT_EQ(gShutdown.calls[2], cShutdown);
}

TEST_F(ActionRestartSequenceTest, AClockSetBackCountsAsTheMinuteGoneBy) {
    Restart().Arm(5, ActionShellParser::Restart, true);
    StepAt(0);
    StepAt(-1);
    EXPECT_EQ(gShutdown.calls.size(), 2u);
    EXPECT_EQ(Restart().Timer(), cNow - TimeInterval::Seconds(1));
}

TEST_F(ActionRestartSequenceTest, ALoggedInUserIsAskedAgainAfterAFailedAttempt) {
    struct Row {
        const char* what;
        bool local, remote, forceRun;
        bool askedAgain;
    };
    const Row rows[] = {
        {"local user", true, false, false, true},
        {"remote user", false, true, false, true},
        // forceRun: attempted again, nobody is asked.
        {"local user, forceRun", true, false, true, false},
        // Nobody there to ask: attempted again.
        {"nobody", false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ActionManagerOverride fresh;
        gShutdown = {};
        gRequests.clear();
        gLocalLogin = row.local;
        gRemoteLogin = row.remote;
        Restart().Arm(5, ActionShellParser::Restart, row.forceRun);
        // The first attempt is made at once, logged in or not.
        StepAt(0);
        EXPECT_EQ(gShutdown.calls.size(), 1u);
        StepAt(61);
        EXPECT_EQ(gShutdown.calls.size(), row.askedAgain ? 1u : 2u);
        // The re-offer hands the restart back to TakeAction, which asks the
        // user with the fixed restart request: no longer pending, and the
        // manager's next step works normally.
        EXPECT_EQ(Restart().Pending(), !row.askedAgain);
        ASSERT_EQ(gRequests.size(), row.askedAgain ? 1u : 0u);
        if (row.askedAgain) {
            EXPECT_EQ(gRequests[0].id, 5u);
            EXPECT_EQ(gRequests[0].commandType, 31u);
            EXPECT_EQ(gRequests[0].title, "Restart Now");
            EXPECT_EQ(gRequests[0].deadlineDelay, 0u) << "noPostpone";
        }
        StepAt(200);
        EXPECT_EQ(gShutdown.calls.size(), row.askedAgain ? 1u : 3u);
    }
}

TEST_F(ActionRestartSequenceTest, AReOfferForAnActionThatWentEndsThePendingRestart) {
    gLocalLogin = true;
    Restart().Arm(999, ActionShellParser::Restart, false);
    StepAt(0);
    StepAt(61);
    EXPECT_FALSE(Restart().Pending());
    EXPECT_TRUE(gRequests.empty());
    EXPECT_EQ(gShutdown.calls.size(), 1u);
}

TEST_F(ActionRestartSequenceTest, FailedAttemptsAreAbandonedAtTheLimitWithOrWithoutForceRun) {
    SetAbandonMinutes("2");
    for (bool forceRun : {true, false}) {
        SCOPED_TRACE(forceRun);
        ActionManagerOverride fresh;
        gShutdown = {};
        gShutdown.status = 1;
        gSendChanges = 0;
        Restart().Arm(5, ActionShellParser::Restart, forceRun);
        StepAt(0);
        StepAt(61);
        EXPECT_EQ(Restart().Attempts(), 2u);
        EXPECT_TRUE(Restart().Pending());
        // The third decision abandons instead of attempting.
        StepAt(122);
        EXPECT_EQ(gShutdown.calls.size(), 2u);
        EXPECT_FALSE(Restart().Pending());
        EXPECT_EQ(Restart().Attempts(), 0u);
        EXPECT_EQ(Restart().Timer(), Instant());
        EXPECT_TRUE(Restart().ReportAfterAbandon());
        EXPECT_EQ(gSendChanges, 0);
        // The next step sends the report of changes first, once.
        StepAt(123);
        EXPECT_EQ(gSendChanges, 1);
        EXPECT_FALSE(Restart().ReportAfterAbandon());
        StepAt(124);
        EXPECT_EQ(gSendChanges, 1);
        EXPECT_EQ(gShutdown.calls.size(), 2u);
    }
}

TEST_F(ActionRestartSequenceTest, ZeroAbandonMinutesNeverAbandons) {
    SetAbandonMinutes("0");
    gShutdown.status = 1;
    Restart().Arm(5, ActionShellParser::Restart, false);
    for (int minute = 0; minute < 300; ++minute) StepAt(61.0 * minute);
    EXPECT_EQ(gShutdown.calls.size(), 300u);
    EXPECT_EQ(Restart().Attempts(), 300u);
    EXPECT_TRUE(Restart().Pending());
    EXPECT_FALSE(Restart().ReportAfterAbandon());
}

TEST_F(ActionRestartSequenceTest, AFailingCommandIsReported) {
    const std::string events = m_dir / "events.txt";
    testsupport::EMsgOverride eventMessages{100, events};
    for (int status : {0, 1, UnixPlatform::cShutdownCommandNotRun}) {
        SCOPED_TRACE(status);
        ActionManagerOverride fresh;
        gShutdown.status = status;
        testsupport::WriteWholeFile(events, "");
        Restart().Arm(5, ActionShellParser::Restart, true);
        StepAt(0);
        const std::string text = testsupport::ReadWholeFile(events);
        EXPECT_EQ(text.find("Shutdown/restart command failed") != std::string::npos, status != 0) << text;
        if (status != 0) {
            EXPECT_NE(text.find("(status " + std::to_string(status) + ")"), std::string::npos) << text;
        }
    }
}

// ---- start-up ------------------------------------------------------------------

int64_t gBootSeconds = 0;
int64_t BootSeconds() { return gBootSeconds; }

TEST_F(ActionRestartSequenceTest, InitPendingRestartClearsTheMarksOnceTheBootTimeChanged) {
    namespace F = ActionStateFlags;
    constexpr uint16_t cMarks = F::cRestartPending | F::cPendingIsRestart;
    constexpr uint8_t c220 = StoredCode(ActionStateCode::RestartPending);
    UnixPlatform::BootTimeSourceOverride source(&BootSeconds);
    auto mark = [&] {
        NotationActionState leaf;
        leaf.flagWord = F::cStateSet | F::cRequiresRestart | cMarks | F::cHandled;
        leaf.stateCode = c220;
        SetBlock(5, leaf);
        NotationActionState sub;
        sub.flagWord = F::cRequiresRestart;
        SetBlock(2, sub);
        NotationActionState leader;
        leader.flagWord = F::cStateSet | F::cRestartPending;
        leader.stateCode = c220;
        SetBlock(1, leader);
    };
    struct Row {
        const char* what;
        bool rebooted, attempted;
        uint16_t leaf, sub, leader;
        uint8_t leafCode, leaderCode;
    };
    const Row rows[] = {
        // Still the same boot and no attempt recorded: the restart is to come.
        {"pending", false, false, F::cStateSet | F::cRequiresRestart | cMarks | F::cHandled, F::cRequiresRestart,
         F::cStateSet | F::cRestartPending, c220, c220},
        // An attempt that did not bring the computer down: the marks go, the
        // action's own restart requirement stays.
        {"attempted", false, true, F::cStateSet | F::cRequiresRestart | F::cHandled, F::cRequiresRestart,
         F::cStateSet, c220, c220},
        {"rebooted", true, false, F::cHandled, 0, 0, 0, 0},
        {"rebooted after an attempt", true, true, F::cHandled, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gBootSeconds = 1700000000;
        UnixPlatform::SetGlobalRestartPending();
        OptionsManager::The().SetRestartAttempted(row.attempted);
        mark();
        if (row.rebooted) gBootSeconds += 60;
        Manager().InitPendingRestart();
        EXPECT_EQ(Block(5).flagWord, row.leaf);
        EXPECT_EQ(Block(5).stateCode, row.leafCode);
        EXPECT_EQ(Block(2).flagWord, row.sub);
        EXPECT_EQ(Block(1).flagWord, row.leader);
        EXPECT_EQ(Block(1).stateCode, row.leaderCode);
        EXPECT_FALSE(OptionsManager::The().GetRestartAttempted());
    }
}

}  // namespace
}  // namespace activeaction
