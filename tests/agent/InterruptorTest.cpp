// The stop interruptor follows run control's stop request.
#include "runtime/control/Interruptor.h"

#include <gtest/gtest.h>

#include "runtime/control/ControlManager.h"
#include "support/TestSupport.h"

namespace {

TEST(StopInterruptor, ThrowsOnceAStopIsRequested) {
    // The stop request is never cleared: the change stays in a child.
    int status = testsupport::RunInChild([] {
        StopInterruptor interruptor;
        interruptor.Check();
        ControlManager::The().SetStopRequest(1);
        try {
            interruptor.Check();
        } catch (const StopInterruption&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
