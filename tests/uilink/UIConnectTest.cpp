#include "uilink/UIConnect.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

TEST(MilliSecondSleep, SleepsAtLeastItsTime) {
    for (uint32_t milliseconds : {0u, 1u, 30u}) {
        SCOPED_TRACE(milliseconds);
        Clock::time_point start = Clock::now();
        MilliSecondSleep(milliseconds);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(milliseconds));
    }
}

}  // namespace
