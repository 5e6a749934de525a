#include "evaluation/pacing/EvaluationManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "evaluation/context/TavrelContext.h"
#include "evaluation/walk/AdvicePool.h"
#include "evaluation/walk/BackgroundTimer.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "support/EngineTestContext.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

// The process's clock in each child: the marks move by the fake slices and
// by the sleeps, which return at once.
SimulatedClock gClock;

// The pacing's sleeps since the clock last forgot them, one length per
// call of run control's Sleep.
std::vector<int> Sleeps() { return gClock.SleepCalls(); }

// The clock installed for the rest of the child, the background timer
// restarted on it.
void UseSimulatedClock() {
    static ClockOverride clock(gClock);
    BackgroundTimer::Restart();
}

// What the fake slice does: how long it takes, how long the engine slept
// inside it, and what it throws.
int64_t gSliceMs = 0;
int64_t gEngineSleepMs = 0;
int gThrow = 0;  // 1 ControlAction, 2 another exception
bool FakeSlice(TimeInterval&, TimeInterval& engineSleep) {
    gClock.AdvanceElapsed(TimeInterval::Milliseconds(gSliceMs));
    engineSleep += TimeInterval::Milliseconds(gEngineSleepMs);
    if (gThrow == 1) throw ControlAction();
    if (gThrow == 2) throw std::runtime_error("engine");
    return false;
}

TEST(EvaluationPacingTest, IdleSleepFormula) {
    struct Row {
        int64_t worked;
        uint32_t work, sleep;
        int64_t expected;
    };
    const Row rows[] = {
        {9, 10, 480, 480},    // (9 + 1) x 480 / 10
        {100, 10, 480, 1000}, // 4848 capped
        {0, 10, 1, 1},        // at least 1
        {0, 500, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.worked);
        EXPECT_EQ(EvaluationManager::IdleSleepMs(row.worked, row.work, row.sleep, 1000), row.expected);
    }
}

TEST(EvaluationPacingTest, ResourceSettingsAndTheirLimits) {
    struct Row {
        ClientSettingId id;
        const char* key;
        uint32_t min, max, def;
    };
    using I = ClientSettingId;
    const Row rows[] = {
        {I::ResourceWorkIdle, "_ZIVClient_Resource_WorkIdle", 1, 500, 10},
        {I::ResourceSleepIdle, "_ZIVClient_Resource_SleepIdle", 1, 3600000, 480},
        {I::ResourceWorkLowest, "_ZIVClient_Resource_WorkLowest", 1, 500, 20},
        {I::ResourceSleepLowest, "_ZIVClient_Resource_SleepLowest", 1, 3600000, 30},
        {I::ResourceWorkNormal, "_ZIVClient_Resource_WorkNormal", 1, 500, 20},
        {I::ResourceSleepNormal, "_ZIVClient_Resource_SleepNormal", 1, 3600000, 1},
        {I::ResourceSlowTrickleSleep, "_ZIVClient_Resource_SlowTrickleSleep", 1, 1000, 32},
        {I::ResourceInterruptSeconds, "_ZIVClient_Resource_InterruptSeconds", 1, 600, 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const ClientSetting& setting = SettingRow(row.id);
        EXPECT_STREQ(setting.key, row.key);
        EXPECT_EQ(setting.minimum, row.min);
        EXPECT_EQ(setting.maximum, row.max);
        EXPECT_EQ(setting.numberDefault, row.def);
    }
}

TEST(EvaluationPacingTest, SlicesSleepInProportionLessTheEngineSleep) {
    int result = testsupport::RunInChild([] {
        UseSimulatedClock();
        EvaluationManager::The();
        EvaluationManager::SetSliceRunner(&FakeSlice);
        struct Row {
            int priority;
            int64_t sliceMs, engineMs;
            std::vector<int> sleeps;
        };
        const Row rows[] = {
            {OptionsManager::cPriorityIdle, 9, 0, {480}},
            {OptionsManager::cPriorityIdle, 9, 100, {380}},
            {OptionsManager::cPriorityIdle, 100, 0, {1000}},
            {OptionsManager::cPriorityIdle, 9, 480, {}},
            {OptionsManager::cPriorityLowest, 3, 0, {30}},
            {OptionsManager::cPriorityNormal, 3, 0, {1}},
        };
        int failures = 0;
        for (const Row& row : rows) {
            OptionsManager::The().SetPriority(row.priority);
            if (OptionsManager::The().GetPriority() != row.priority) continue;  // the platform refused
            gClock.ForgetSleeps();
            gSliceMs = row.sliceMs;
            gEngineSleepMs = row.engineMs;
            EvaluationManager::Evaluate();
            if (Sleeps() != row.sleeps) ++failures;
        }
        return failures;
    });
    EXPECT_EQ(result, 0);
}

TEST(EvaluationPacingTest, ControlActionEndsTheSliceQuietlyOtherExceptionsStopWithReason12) {
    int result = testsupport::RunInChild([] {
        UseSimulatedClock();
        EvaluationManager::The();
        EvaluationManager::SetSliceRunner(&FakeSlice);
        OptionsManager::The().SetPriority(OptionsManager::cPriorityNormal);
        gClock.ForgetSleeps();
        gThrow = 1;
        EvaluationManager::Evaluate();
        if (!Sleeps().empty()) return 1;
        if (ControlManager::The().GetStopRequest()) return 2;
        gThrow = 2;
        EvaluationManager::Evaluate();
        if (!Sleeps().empty()) return 3;
        if (!ControlManager::The().GetStopRequest()) return 4;
        if (ControlManager::The().GetStopReason() != 12) return 5;
        if (std::string(ControlManager::The().GetStopReasonDescription()) !=
            "Unexpected error while evaluating relevance")
            return 6;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(EvaluationPacingTest, SpeedSwitchesSetTheInterrupterAndTheBudget) {
    int result = testsupport::RunInChild([] {
        EvaluationManager::The();  // starts fast
        TavrelContext& context = TavrelContext::The();
        if (context.SleepMs() != 1 || context.WorkMs() != 20 || context.TrickleSleepMs() != 1) return 1;
        if (context.InterruptWindowMs() != 60000) return 2;
        EvaluationManager::GoSlow();
        if (context.SleepMs() != 480 || context.WorkMs() != 10 || context.TrickleSleepMs() != 32) return 3;
        if (EvaluationManager::CurrentTrickleSleep() != 32) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// ---- PendingWork ----------------------------------------------------------------

bool gTableChanges = false;
const char* gHighPriority = nullptr;
const char* gTrickle = nullptr;
int gRefreshes = 0;
// Usage logging or a pacing list: the table is refreshed at every pass start.
bool gWantsEveryRefresh = true;
bool Refresh() {
    ++gRefreshes;
    return gTableChanges;
}
const char* HighPriority() { return gHighPriority; }
const char* Trickle() { return gTrickle; }
bool WantsEveryRefresh() { return gWantsEveryRefresh; }
const EvaluationManager::ProcessServices cFakeProcesses = {&Refresh, &HighPriority, &Trickle, &WantsEveryRefresh};

// The pacing over the real pool (no sites: every second slice ends a
// pass), a fake process table, fake sleeps. Each case runs in a child: the
// change watcher's marks are never cleared in a process.
void SetUpPacing() {
    testsupport::LoadBuiltEngine();
    UseSimulatedClock();
    EvaluationManager::The();
    // As start-up does: the agent's context first, then the pool over it.
    AdvicePool::Start(TavrelContext::The());
    EvaluationManager::SetProcessServices(&cFakeProcesses);
    gClock.ForgetSleeps();
}

TEST(EvaluationPacingTest, PassStartsAlternateUntilAChangeIsForced) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        std::vector<bool> seen;
        for (int i = 0; i < 4; ++i) seen.push_back(EvaluationManager::PendingWork());
        if (seen != std::vector<bool>{true, false, true, false}) return 1;
        if (Sleeps() != std::vector<int>{480, 480}) return 2;  // every idle sleep is SleepIdle
        EvaluationManager::ForceChange();
        for (int i = 0; i < 3; ++i)
            if (!EvaluationManager::PendingWork()) return 3;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(EvaluationPacingTest, ProcessTableChangeForcesEveryLaterPassStart) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        gTableChanges = true;
        if (!EvaluationManager::PendingWork()) return 1;
        gTableChanges = false;
        for (int i = 0; i < 3; ++i)
            if (!EvaluationManager::PendingWork()) return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(EvaluationPacingTest, TheFirstLookAfterAWrapReportsTheEndOfThePass) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        EvaluationManager::ForceChange();
        AdvicePool& pool = AdvicePool::TheAdvicePool();
        if (!EvaluationManager::PendingWork()) return 1;
        TimeInterval budget = TimeInterval::Milliseconds(10), sleep;
        pool.DoBackgroundAdviceEvaluation(budget, sleep);  // the pass starts
        if (pool.BackGroundAdviceEvaluationAtFirstSite()) return 2;
        if (!EvaluationManager::PendingWork()) return 3;
        pool.DoBackgroundAdviceEvaluation(budget, sleep);  // no site: the pass ends
        if (!pool.BackGroundAdviceEvaluationAtFirstSite()) return 4;
        if (EvaluationManager::PendingWork()) return 5;
        if (!EvaluationManager::EvaluationComplete()) return 6;
        if (!EvaluationManager::PendingWork()) return 7;
        // ProcessRefresh makes the next look report an ended pass once.
        EvaluationManager::ProcessRefresh();
        if (EvaluationManager::PendingWork()) return 8;
        if (!EvaluationManager::PendingWork()) return 9;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(EvaluationPacingTest, StoppedWalkAndHighPriorityProcessSleepIdle) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        EvaluationManager::ForceChange();
        AdvicePool& pool = AdvicePool::TheAdvicePool();
        pool.StopIdle();
        if (EvaluationManager::PendingWork()) return 1;
        if (Sleeps() != std::vector<int>{480}) return 2;
        pool.StartIdle();
        gHighPriority = "render";
        gTableChanges = true;
        if (EvaluationManager::PendingWork()) return 3;
        if (!EvaluationManager::Paused()) return 4;
        if (pool.BackGroundAdviceEvaluationStopped()) return 5;  // stopped and started again
        gHighPriority = nullptr;
        if (!EvaluationManager::PendingWork()) return 6;
        if (EvaluationManager::Paused()) return 7;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

int gSlices = 0;
bool CountingSlice(TimeInterval&, TimeInterval&) {
    ++gSlices;
    return false;
}

TEST(EvaluationPacingTest, TrickleModeSkipsEverySecondPassStart) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        EvaluationManager::SetSliceRunner(&CountingSlice);
        OptionsManager::The().SetPriority(OptionsManager::cPriorityNormal);
        EvaluationManager::ForceChange();
        gTrickle = "backup";
        if (!EvaluationManager::PendingWork()) return 1;  // trickling still works, after an idle sleep
        if (!TavrelContext::The().TrickleMode()) return 2;
        if (Sleeps() != std::vector<int>{480}) return 3;
        std::vector<int> slices;
        for (int i = 0; i < 4; ++i) {
            gClock.ForgetSleeps();
            EvaluationManager::Evaluate();  // each at a pass start (the pool never moves)
            slices.push_back(gSlices);
            if (!EvaluationManager::PendingWork()) return 4;
        }
        if (slices != std::vector<int>{1, 1, 2, 2}) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// ---- refreshing the process table for its observers ---------------------------

// The relevance engine's questions about processes, each through the
// context's callback table (the answers do not matter here; a question whose
// inspector is off throws after it looked).
void AskName(const InspectorCallbacks& c) {
    char out[64];
    (void)c.CtxGetProcessName(0, out, sizeof out);
}
void AskIndexByName(const InspectorCallbacks& c) {
    uint32_t index = 0;
    (void)c.CtxGetProcessByName("init", &index);
}
void AskActive(const InspectorCallbacks& c) { (void)c.CtxGetProcessActive(0); }
void AskActiveByName(const InspectorCallbacks& c) { (void)c.CtxGetProcessActiveByName("init"); }
void AskAppEvent(const InspectorCallbacks& c) {
    uint64_t when = 0;
    try {
        (void)c.CtxFindAppEvent("app", &when);
    } catch (const std::exception&) {
        // Usage events are off: the refusal comes after the look.
    }
}
void AskAppUsage(const InspectorCallbacks& c) {
    uint64_t seconds = 0;
    try {
        (void)c.CtxGetAppUsage("app", &seconds);
    } catch (const std::exception&) {
        // Usage summaries are off: the refusal comes after the look.
    }
}
void AskGeneration(const InspectorCallbacks& c) { (void)c.CtxGetProcessTableGeneration(); }

struct QuestionRow {
    const char* name;
    void (*ask)(const InspectorCallbacks&);
};
const QuestionRow cQuestions[] = {
    {"CtxGetProcessName", &AskName},
    {"CtxGetProcessByName", &AskIndexByName},
    {"CtxGetProcessActive", &AskActive},
    {"CtxGetProcessActiveByName", &AskActiveByName},
    {"CtxFindAppEvent", &AskAppEvent},
    {"CtxGetAppUsage", &AskAppUsage},
    {"CtxGetProcessTableGeneration", &AskGeneration},
};

TEST(EvaluationPacingTest, WithoutObserversThePassStartLeavesTheTableToTheFirstQuestion) {
    for (const QuestionRow& row : cQuestions) {
        SCOPED_TRACE(row.name);
        int result = testsupport::RunInChild([&row] {
            SetUpPacing();
            gWantsEveryRefresh = false;
            EvaluationManager::ForceChange();
            const InspectorCallbacks c = TavrelContext::MakeCallbacks();
            if (!EvaluationManager::PendingWork()) return 1;
            if (gRefreshes != 0) return 2;  // the pass start reads nothing
            row.ask(c);
            if (gRefreshes != 1) return 3;  // the first question refreshes
            row.ask(c);
            AskName(c);
            if (gRefreshes != 1) return 4;  // once a pass
            if (!EvaluationManager::PendingWork()) return 5;
            if (gRefreshes != 1) return 6;
            row.ask(c);
            if (gRefreshes != 2) return 7;
            return 0;
        });
        EXPECT_EQ(result, 0);
    }
}

TEST(EvaluationPacingTest, UsageLoggingOrAPacingListRefreshesAtEveryPassStart) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        EvaluationManager::ForceChange();
        const InspectorCallbacks c = TavrelContext::MakeCallbacks();
        for (int pass = 1; pass <= 3; ++pass) {
            if (!EvaluationManager::PendingWork()) return 1;
            if (gRefreshes != pass) return 2;
            AskActiveByName(c);
            if (gRefreshes != pass) return 3;  // the questions find the table fresh
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST(EvaluationPacingTest, AChangeTheFirstQuestionFindsForcesLaterPassStarts) {
    int result = testsupport::RunInChild([] {
        SetUpPacing();
        gWantsEveryRefresh = false;
        const InspectorCallbacks c = TavrelContext::MakeCallbacks();
        if (!EvaluationManager::PendingWork()) return 1;
        gTableChanges = true;
        AskActiveByName(c);
        gTableChanges = false;
        for (int i = 0; i < 3; ++i)
            if (!EvaluationManager::PendingWork()) return 2;  // no pass start is left out any more
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// A program of the test's own name, running until it is killed.
pid_t StartNamedProgram(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool CommandNameIs(pid_t pid, const std::string& name) {
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
    if (!file) return false;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    return read && std::string(line) == name + "\n";
}

// The real table over /proc: a pass start without observers leaves it as it
// was, and the first question of the pass answers as a table refreshed then.
TEST(EvaluationPacingTest, TheFirstQuestionAnswersAsAnEagerRefresh) {
    testsupport::TempDir dir;
    const std::string name = "zivlazy" + std::to_string(getpid() % 100000);
    const std::string path = dir / name;
    std::string copy = "cp /bin/sleep '" + path + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    int result = testsupport::RunInChild([&] {
        SetUpPacing();
        EvaluationManager::SetProcessServices(nullptr);
        EvaluationManager::ForceChange();
        ProcessTable& table = ProcessTable::TheProcessTable();
        const InspectorCallbacks c = TavrelContext::MakeCallbacks();
        if (!EvaluationManager::PendingWork()) return 1;
        (void)c.CtxGetProcessTableGeneration();
        const pid_t program = StartNamedProgram(path);
        for (int i = 0; i < 2000 && !CommandNameIs(program, name); ++i) usleep(1000);
        if (!CommandNameIs(program, name)) return 2;
        struct Pass {
            bool running;
        };
        for (const Pass pass : {Pass{true}, Pass{false}}) {
            if (!EvaluationManager::PendingWork()) return 3;
            uint32_t index = 0;
            char out[ProcessTable::cMaxProcessNameSize] = {};
            const bool knownBefore = table.GetProcessIndexByName(name.c_str(), index) &&
                                     table.GetProcessActive(index);
            if (knownBefore == pass.running) return 4;  // the pass start did not look
            const bool lazy = c.CtxGetProcessActiveByName(name.c_str());
            ProcessTable eager;
            (void)eager.BeginLoop(Instant::Now());
            const bool oracle = eager.GetProcessActiveByName(name.c_str(), static_cast<uint32_t>(name.size()), out);
            if (lazy != pass.running || oracle != pass.running) return 5;
            if (pass.running) {
                kill(program, SIGKILL);
                waitpid(program, nullptr, 0);
            }
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
