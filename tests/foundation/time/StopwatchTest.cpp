#include "foundation/time/Stopwatch.h"
#include "foundation/time/TimeMark.h"

#include <gtest/gtest.h>

#include <ctime>

#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

// The process's clock in the stopwatch tests, moved by hand.
SimulatedClock gClock;
void Advance(int64_t seconds) { gClock.AdvanceElapsed(TimeInterval::Seconds(seconds)); }

TEST(Stopwatch, AddsUpItsSpans) {
    gClock.SetElapsed(TimeMark(123456789));
    ClockOverride clock(gClock);
    Stopwatch watch;
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval());
    EXPECT_FALSE(watch.Running());
    watch.Start();
    Advance(2);
    watch.Stop();
    Advance(100);  // not running: not counted
    watch.Start();
    Advance(3);
    watch.Stop();
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Seconds(5));
    watch.Start();
    Advance(1);
    EXPECT_TRUE(watch.Running());
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Seconds(6));  // includes the running span
    // Start while running restarts the span without adding the old one.
    Advance(7);
    watch.Start();
    Advance(1);
    watch.Stop();
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Seconds(6));
    watch.Reset();
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval());
    EXPECT_FALSE(watch.Running());
}

int64_t ReadClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * int64_t{1000000} + now.tv_nsec / 1000;
}

// Marks follow the monotonic clock, not the wall clock, so setting the
// system time does not move them. In a fresh process, the first mark is 0.
TEST(TimeMark, MonotonicFromTheFirstMark) {
    int code = testsupport::RunInChild([] {
        int64_t before = ReadClock(CLOCK_MONOTONIC);
        TimeMark first = TimeMark::Now();
        if (first.Microseconds() < 0 || first.Microseconds() > 1000000) return 1;
        int64_t raw = TimeMark::ReadClock();
        int64_t after = ReadClock(CLOCK_MONOTONIC);
        if (raw < before || raw > after) return 2;
        // The wall clock counts from 1970; the monotonic one does not.
        int64_t wall = ReadClock(CLOCK_REALTIME);
        if (wall - raw < 1000000 && raw - wall < 1000000) return 3;
        TimeMark later = TimeMark::Now();
        if (later < first) return 4;
        int64_t base = TimeMark::ReadClock() - TimeMark::Now().Microseconds();
        if (base < before - 1000 || base > after + 1000) return 5;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(TimeMark, NeverGoesBack) {
    TimeMark previous = TimeMark::Now();
    for (int i = 0; i < 10000; ++i) {
        TimeMark now = TimeMark::Now();
        ASSERT_GE(now, previous);
        previous = now;
    }
    Stopwatch real;
    real.Start();
    EXPECT_GE(real.ElapsedTime(), TimeInterval());
}

}  // namespace
