#include "agent/ResidentTrimSchedule.h"

#include <gtest/gtest.h>

TEST(ResidentTrimSchedule, DueFirstThenOnceAMinuteAndWhenTheClockGoesBack) {
    struct Step {
        int64_t secondsFromStart;
        bool due;
    };
    const Step steps[] = {
        {0, true},     // the first pass end
        {1, false},    {60, false},  // exactly the interval does not count
        {61, true},    {100, false}, {121, false}, {122, true},
        {50, true},    // the clock went back before the last trim
        {51, false},   {111, true},
    };
    const Instant start(int64_t{1798372800} * TimeInterval::cMicrosecondsPerSecond);
    ResidentTrimSchedule schedule;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.secondsFromStart);
        EXPECT_EQ(schedule.TakeDue(start + TimeInterval::Seconds(step.secondsFromStart)), step.due);
    }
}
