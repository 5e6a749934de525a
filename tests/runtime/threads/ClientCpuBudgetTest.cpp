#include "runtime/threads/ClientCpuBudget.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/SimulatedClock.h"

namespace {

// The process's clock in these tests: work moves only its marks; a pause
// (run control's sleep) moves it by the pause.
SimulatedClock gClock;

void AdvanceMs(int64_t milliseconds) { gClock.AdvanceElapsed(TimeInterval::Milliseconds(milliseconds)); }

// The pause taken since the last call, as one length (none: empty); the
// tests make at most one pause between two calls.
std::vector<uint32_t> Pauses() {
    const std::vector<uint32_t> slices = gClock.SleepLengths();
    gClock.ForgetSleeps();
    if (slices.empty()) return {};
    uint32_t total = 0;
    for (uint32_t slice : slices) total += slice;
    return {total};
}

class ClientCpuBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        gClock.SetElapsed(TimeMark(5000000));
        gClock.ForgetSleeps();
    }
    ClockOverride m_clock{gClock};
};

TEST_F(ClientCpuBudgetTest, StartsWithTheLowPriorityDefaults) {
    ClientCpuBudget budget;
    EXPECT_EQ(budget.GetLowPriorityWork(), 10u);
    EXPECT_EQ(budget.GetLowPrioritySleep(), 480u);
    EXPECT_EQ(budget.GetHighPriorityWork(), 20u);
    EXPECT_EQ(budget.GetHighPrioritySleep(), 1u);
}

TEST_F(ClientCpuBudgetTest, WorkZeroIsStoredAsOneAndSleepZeroStaysZero) {
    ClientCpuBudget budget;
    budget.SetLowPriorityWork(0);
    budget.SetHighPriorityWork(0);
    budget.SetLowPrioritySleep(0);
    budget.SetHighPrioritySleep(0);
    EXPECT_EQ(budget.GetLowPriorityWork(), 1u);
    EXPECT_EQ(budget.GetHighPriorityWork(), 1u);
    EXPECT_EQ(budget.GetLowPrioritySleep(), 0u);
    EXPECT_EQ(budget.GetHighPrioritySleep(), 0u);
}

TEST_F(ClientCpuBudgetTest, BalanceSleepsInProportionLessTheCredit) {
    struct Row {
        int64_t workedMs;
        int64_t creditMs;
        std::vector<uint32_t> sleeps;
    };
    // Work 10 and sleep 40: four milliseconds of sleep per millisecond worked.
    const Row rows[] = {
        {10, 0, {}},        // at the work value: no pause yet
        {11, 0, {44}},      // just past it
        {20, 30, {50}},     // the credit counts against the pause
        {20, 80, {}},       // a credit larger than the pause: no sleep
        {400, 0, {1000}},   // a single pause is at most a second
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.workedMs);
        gClock.ForgetSleeps();
        ClientCpuBudget budget;
        budget.SetLowPriorityWork(10);
        budget.SetLowPrioritySleep(40);
        AdvanceMs(row.workedMs);
        budget.Balance(row.creditMs);
        EXPECT_EQ(Pauses(), row.sleeps);
    }
}

TEST_F(ClientCpuBudgetTest, ASleepRestartsTheMeasurementAndNoSleepKeepsItRunning) {
    ClientCpuBudget budget;
    budget.SetLowPriorityWork(10);
    budget.SetLowPrioritySleep(10);
    AdvanceMs(20);
    budget.Balance(100);  // fully credited: the timer keeps running
    EXPECT_TRUE(Pauses().empty());
    AdvanceMs(5);
    budget.Balance(0);  // 25 ms worked since the last reset
    EXPECT_EQ(Pauses(), std::vector<uint32_t>{25});
    AdvanceMs(5);
    budget.Balance(0);  // only 5 ms since the pause
    EXPECT_TRUE(Pauses().empty()) << "no second pause";
}

TEST_F(ClientCpuBudgetTest, SettersRestartTheMeasurement) {
    ClientCpuBudget budget;
    AdvanceMs(500);
    budget.SetHighPrioritySleep(7);
    budget.Balance(0);
    EXPECT_TRUE(Pauses().empty());
}

TEST_F(ClientCpuBudgetTest, ZeroSleepValueNeverPauses) {
    ClientCpuBudget budget;
    budget.SetLowPrioritySleep(0);
    AdvanceMs(5000);
    budget.Balance(0);
    EXPECT_TRUE(Pauses().empty());
}

TEST(ClientCpuBudgetSingleton, IsOneObject) { EXPECT_EQ(&ClientCpuBudget::The(), &ClientCpuBudget::The()); }

TEST_F(ClientCpuBudgetTest, ForceBalanceCases) {
    struct Row {
        uint32_t work, sleep;
        int64_t measuredMs, workMs, sleptMs;
        std::vector<uint32_t> sleeps;
    };
    const Row rows[] = {
        {10, 480, 0, 0, 0, {}},          // right after Reset: nothing, timer keeps running
        {20, 1, 0, 200, 0, {10}},        // 200 x 1 / 20
        {10, 480, 0, 200, 0, {1000}},    // 9600 capped at a second
        {10, 480, 5, 0, 0, {240}},       // work 0 takes the measured 5 ms
        {10, 480, 5, 0, 300, {}},        // already slept more than due
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.workMs);
        gClock.ForgetSleeps();
        ClientCpuBudget budget;
        budget.SetPriority(ClientCpuBudget::cHighPriority);
        budget.SetHighPriorityWork(row.work);
        budget.SetHighPrioritySleep(row.sleep);
        AdvanceMs(row.measuredMs);
        budget.ForceBalance(row.workMs, row.sleptMs);
        EXPECT_EQ(Pauses(), row.sleeps);
    }
}

TEST_F(ClientCpuBudgetTest, PriorityChangeBalancesFirstThenTakesTheOtherPair) {
    ClientCpuBudget budget;
    EXPECT_EQ(budget.GetPriority(), ClientCpuBudget::cLowPriority);
    EXPECT_EQ(budget.CurrentWorkMs(), 10u);
    AdvanceMs(5);
    budget.SetPriority(ClientCpuBudget::cHighPriority);
    EXPECT_EQ(Pauses(), std::vector<uint32_t>{240});  // 5 ms at the low pair
    EXPECT_EQ(budget.CurrentWorkMs(), 20u);
    EXPECT_EQ(budget.CurrentSleepMs(), 1u);
    gClock.ForgetSleeps();
    budget.SetPriority(ClientCpuBudget::cHighPriority);  // unchanged: nothing
    EXPECT_TRUE(Pauses().empty());
}

}  // namespace
