#include "agent/ResidentTrimSchedule.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ResidentTrimSchedule, EverySpacingDuringStartUpThenAfterGrowth) {
    struct Step {
        int64_t secondsFromStart;
        size_t residentKilobytes;
        bool due;
        size_t afterTrim = 0;  // the reading after a due trim; 0: as before it
    };
    const Step steps[] = {
        {0, 13000, true},    // the first pass end
        {2, 9800, false},    {10, 10600, false},  // within the spacing (exactly it too)
        {11, 10600, true},   // start-up: every spacing, grown or not
        {13, 7000, false},   {22, 7000, true},  {60, 7100, true, 7000},
        {71, 7200, false},   // start-up is over (exactly the period counts as start-up)
        {100, 8024, false},  // growth of exactly the allowance over the lowest (7000) does not count
        {101, 8025, true, 7050},  // grown
        {103, 9500, false},  {111, 9500, false},  // grown within the spacing, then exactly the spacing
        {112, 9500, true},
        {120, 7100, false},  {200, 7400, false},  // at rest: level
        {300, 9000, true},   {50, 9000, true},    // the clock set back before the last trim
        {51, 7000, false},
        {62, 8500, true, 8300},  // grown; the trim leaves a grown heap behind
        {73, 8400, false},  {200, 8600, false},  // level from what the trim left
        {211, 9400, true},  // grown again over it
        {222, 0, false},    {233, 0, false},  // failed readings: no growth, the level kept
        {244, 9300, false},
    };
    const Instant start(int64_t{1798372800} * TimeInterval::cMicrosecondsPerSecond);
    ResidentTrimSchedule schedule;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.secondsFromStart);
        const bool due = schedule.TakeDue(start + TimeInterval::Seconds(step.secondsFromStart), step.residentKilobytes);
        EXPECT_EQ(due, step.due);
        if (due) schedule.Trimmed(step.afterTrim != 0 ? step.afterTrim : step.residentKilobytes);
    }
}

TEST(ResidentTrimSchedule, TheResidentSetIsReadOncePerSpacing) {
    struct Step {
        int64_t secondsFromStart;
        bool look;
    };
    // Each look is taken (TakeDue) at a level reading: no growth.
    const Step steps[] = {
        {0, true},                 // the first pass end
        {1, false}, {10, false},   // within the spacing of the last look (exactly it too)
        {11, true},  {12, false},  {21, false}, {22, true},
        {100, true}, {101, false},
        {50, true},                // the clock set back before the last look
    };
    const Instant start(int64_t{1798372800} * TimeInterval::cMicrosecondsPerSecond);
    ResidentTrimSchedule schedule;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.secondsFromStart);
        const Instant now = start + TimeInterval::Seconds(step.secondsFromStart);
        EXPECT_EQ(schedule.LookDue(now), step.look);
        if (step.look && schedule.TakeDue(now, 7000)) schedule.Trimmed(7000);
    }
}
