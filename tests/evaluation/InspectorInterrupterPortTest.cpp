#include "evaluation/InspectorInterrupterPort.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/control/ControlManager.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

// The process's clock in these tests: sleeping (run control's Sleep) moves
// it, as a real sleep would, and takes no time.
SimulatedClock gClock;
void Advance(int64_t ms) { gClock.AdvanceElapsed(TimeInterval::Milliseconds(ms)); }
std::vector<int> Sleeps() { return gClock.SleepCalls(); }

TEST(InspectorInterrupterPortTest, TooSoonWhileTheTimerIsInsideTheWindow) {
    ClockOverride clock(gClock);
    InspectorInterrupterPort port;
    port.SetWorkMs(1000000);  // no pacing pause inside this window
    EXPECT_FALSE(port.TooSoon()) << "the timer was never started";
    port.StartTooSoonTimer();
    EXPECT_TRUE(port.TooSoon());
    Advance(InspectorInterrupterPort::cDefaultInterruptWindowMs - 1);
    EXPECT_TRUE(port.TooSoon());
    Advance(1);
    EXPECT_FALSE(port.TooSoon()) << "the window has passed";
    // Asking for the event (nothing pending) restarts the timer.
    EXPECT_NO_THROW(port.ThrowInterruptingEvent());
    EXPECT_TRUE(port.TooSoon());
    port.SetInterruptWindowMs(0);
    EXPECT_FALSE(port.TooSoon());

    // The engine sees the port as its interrupter facet.
    InspectorInterrupter& facet = port;
    port.SetInterruptWindowMs(10);
    EXPECT_TRUE(facet.TooSoon());
}

TEST(InspectorInterrupterPortTest, NeverTooSoonOnceAStopIsRequested) {
    // In a child: the first stop reason of a process stays.
    int result = testsupport::RunInChild([] {
        ClockOverride clock(gClock);
        InspectorInterrupterPort port;
        port.StartTooSoonTimer();
        if (!port.TooSoon()) return 1;
        ControlManager::The().SetStopRequest(7);
        if (port.TooSoon()) return 2;
        try {
            port.ThrowInterruptingEvent();
        } catch (const InspectorInterruption&) {
            return 0;
        }
        return 3;
    });
    EXPECT_EQ(result, 0);
}

TEST(InspectorInterrupterPortTest, WorkPastTheWorkValueSleepsTheSleepValueAndCountsIt) {
    gClock.ForgetSleeps();
    ClockOverride clock(gClock);
    InspectorInterrupterPort port;
    port.SetWorkMs(10);
    port.SetSleepMs(480);
    port.StartTooSoonTimer();
    Advance(10);
    EXPECT_TRUE(port.TooSoon());  // exactly the work value: no pause yet
    EXPECT_TRUE(Sleeps().empty());
    Advance(1);
    port.TooSoon();
    EXPECT_EQ(Sleeps(), std::vector<int>{480});
    EXPECT_EQ(port.SleepTime(), TimeInterval::Milliseconds(480));
    // The work stopwatch starts again after the pause.
    port.TooSoon();
    EXPECT_EQ(Sleeps().size(), 1u);
    port.ResetInterruptionTimer();
    EXPECT_EQ(port.SleepTime(), TimeInterval());
}

TEST(InspectorInterrupterPortTest, YieldAndTrickleSleepsFollowTheMode) {
    gClock.ForgetSleeps();
    ClockOverride clock(gClock);
    InspectorInterrupterPort port;
    EXPECT_EQ(port.TrickleSleepMs(), 125u);
    EXPECT_EQ(port.YieldSleepMs(), 10u);
    port.YieldSleep();
    port.TrickleSleep(true);  // trickle mode off: nothing
    port.SetTrickleMode(true);
    port.TrickleSleep(false);  // nothing asks for trickling
    port.TrickleSleep(true);
    EXPECT_EQ(Sleeps(), (std::vector<int>{10, 125}));
    EXPECT_EQ(port.SleepTime(), TimeInterval::Milliseconds(135));
}

}  // namespace
