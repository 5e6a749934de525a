#include "evaluation/InspectorInterrupterPort.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/control/ControlManager.h"
#include "support/TestSupport.h"

namespace {

TimeMark s_now;
TimeMark FakeNow() { return s_now; }
std::vector<uint32_t> s_sleeps;
// Sleeping moves the fake clock, as a real sleep would.
void NoSleep(uint32_t ms) {
    s_sleeps.push_back(ms);
    s_now = s_now + TimeInterval::Milliseconds(ms);
}

TEST(InspectorInterrupterPortTest, TooSoonWhileTheTimerIsInsideTheWindow) {
    InspectorInterrupterPort port(&FakeNow, &NoSleep);
    port.SetWorkMs(1000000);  // no pacing pause inside this window
    EXPECT_FALSE(port.TooSoon()) << "the timer was never started";
    port.StartTooSoonTimer();
    EXPECT_TRUE(port.TooSoon());
    s_now = s_now + TimeInterval::Milliseconds(InspectorInterrupterPort::cDefaultInterruptWindowMs - 1);
    EXPECT_TRUE(port.TooSoon());
    s_now = s_now + TimeInterval::Milliseconds(1);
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
        InspectorInterrupterPort port(&FakeNow, &NoSleep);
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
    s_sleeps.clear();
    InspectorInterrupterPort port(&FakeNow, &NoSleep);
    port.SetWorkMs(10);
    port.SetSleepMs(480);
    port.StartTooSoonTimer();
    s_now = s_now + TimeInterval::Milliseconds(10);
    EXPECT_TRUE(port.TooSoon());  // exactly the work value: no pause yet
    EXPECT_TRUE(s_sleeps.empty());
    s_now = s_now + TimeInterval::Milliseconds(1);
    port.TooSoon();
    EXPECT_EQ(s_sleeps, std::vector<uint32_t>{480});
    EXPECT_EQ(port.SleepTime(), TimeInterval::Milliseconds(480));
    // The work stopwatch starts again after the pause.
    port.TooSoon();
    EXPECT_EQ(s_sleeps.size(), 1u);
    port.ResetInterruptionTimer();
    EXPECT_EQ(port.SleepTime(), TimeInterval());
}

TEST(InspectorInterrupterPortTest, YieldAndTrickleSleepsFollowTheMode) {
    s_sleeps.clear();
    InspectorInterrupterPort port(&FakeNow, &NoSleep);
    EXPECT_EQ(port.TrickleSleepMs(), 125u);
    EXPECT_EQ(port.YieldSleepMs(), 10u);
    port.YieldSleep();
    port.TrickleSleep(true);  // trickle mode off: nothing
    port.SetTrickleMode(true);
    port.TrickleSleep(false);  // nothing asks for trickling
    port.TrickleSleep(true);
    EXPECT_EQ(s_sleeps, (std::vector<uint32_t>{10, 125}));
    EXPECT_EQ(port.SleepTime(), TimeInterval::Milliseconds(135));
}

}  // namespace
