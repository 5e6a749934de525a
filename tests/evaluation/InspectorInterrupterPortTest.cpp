#include "evaluation/InspectorInterrupterPort.h"

#include <gtest/gtest.h>

#include "runtime/control/ControlManager.h"
#include "support/TestSupport.h"

namespace {

TimeMark s_now;
TimeMark FakeNow() { return s_now; }

TEST(InspectorInterrupterPortTest, TooSoonWhileTheTimerIsInsideTheWindow) {
    InspectorInterrupterPort port(&FakeNow);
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
        InspectorInterrupterPort port(&FakeNow);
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

}  // namespace
