#include "foundation/time/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "foundation/time/RetryTimer.h"
#include "foundation/time/Stopwatch.h"
#include "support/SimulatedClock.h"

namespace {

constexpr int64_t cSecond = 1000000;

// Every reader of time goes to the clock in force, and the override puts
// the one before back, nested or not.
TEST(Clock, TheReadersFollowTheInstalledClockAndTheOverrideRestores) {
    ASSERT_EQ(&Clock::Current(), &Clock::System());
    {
        SimulatedClockOverride outer(Instant(1000 * cSecond), TimeMark(5 * cSecond));
        EXPECT_EQ(Instant::Now(), Instant(1000 * cSecond));
        EXPECT_EQ(Instant::PreciseNow(), Instant(1000 * cSecond));
        EXPECT_EQ(TimeMark::Now(), TimeMark(5 * cSecond));
        {
            SimulatedClockOverride inner(Instant(7 * cSecond));
            EXPECT_EQ(Instant::Now(), Instant(7 * cSecond));
        }
        EXPECT_EQ(&Clock::Current(), &outer.Clock());
        EXPECT_EQ(Instant::Now(), Instant(1000 * cSecond));
    }
    EXPECT_EQ(&Clock::Current(), &Clock::System());
}

// A sleep on the simulated clock returns at once and moves both times; a
// stopwatch on the process's clock measures it.
TEST(Clock, ASimulatedSleepMovesBothTimesAndIsMeasured) {
    SimulatedClockOverride clock(Instant(1000 * cSecond));
    Stopwatch watch;
    watch.Start();
    Clock::Sleep(1500);
    EXPECT_EQ(Instant::Now(), Instant(1000 * cSecond + 1500000));
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Milliseconds(1500));
    EXPECT_EQ(clock->SleepLengths(), std::vector<uint32_t>{1500});
    // Setting the wall clock back leaves the elapsed time alone.
    clock->SetNow(Instant(10 * cSecond));
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Milliseconds(1500));
}

// The system clock: the wall clock in whole seconds of time(), the fine
// one within a second of it, elapsed time that never goes back, and a
// sleep that waits.
TEST(Clock, TheSystemClockReadsTheSystem) {
    const Clock& system = Clock::System();
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const Instant now = system.Now();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_EQ(now.Microseconds() % cSecond, 0);
    EXPECT_GE(now.WholeSeconds(), before);
    EXPECT_LE(now.WholeSeconds(), after);
    EXPECT_LE((system.PreciseNow() - now).Microseconds(), 2 * cSecond);
    const TimeMark first = system.Elapsed();
    system.SleepMilliseconds(20);
    EXPECT_GE(system.Elapsed() - first, TimeInterval::Milliseconds(20));
}

// The retry timer reads the process's clock: a clock set back behind the
// recorded attempts makes it forget them.
TEST(Clock, TheRetryTimerSeesTheClockGoBack) {
    SimulatedClockOverride clock(Instant(20000 * cSecond));
    RetryTimer timer(TimeInterval::Seconds(60), TimeInterval::Seconds(600), TimeInterval::Seconds(1600),
                     Instant::Never(), Instant::Never());
    timer.MarkSuccess(Instant(20000 * cSecond));
    clock->SetNow(Instant(10000 * cSecond));
    timer.ValidateNextTry();
    EXPECT_EQ(timer.LastSuccess(), Instant::Never());
}

}  // namespace
