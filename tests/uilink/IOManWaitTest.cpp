// The I/O manager's wait between cycles as computed from its timers, without
// the thread or the clock: the channel check, the purge, the earliest
// enforced deadline and the listener's step.
#include <gtest/gtest.h>

#include <cstdint>

#include "uilink/IOMan.h"
#include "uilink/UDPCommandListener.h"

namespace {

constexpr int64_t cStart = 1798372800LL * TimeInterval::cMicrosecondsPerSecond;

Instant At(int64_t microsecondsAfterStart) { return Instant(cStart + microsecondsAfterStart); }

constexpr int64_t cSecond = TimeInterval::cMicrosecondsPerSecond;
constexpr int64_t cMillisecond = TimeInterval::cMicrosecondsPerMillisecond;

struct WaitRow {
    const char* name;
    // All relative to cStart; the schedule's now is cStart + now.
    int64_t now;
    int64_t lastChannelCheck;
    int64_t lastPurge;
    bool deadline;
    int64_t earliestDeadline;
    uint32_t listener;
    uint32_t expected;
};

TEST(IOManWait, TheWaitEndsAtTheFirstTimer) {
    constexpr uint32_t none = UDPCommandListener::cNoStepDue;
    const WaitRow rows[] = {
        {"both steps just ran", 0, 0, 0, false, 0, none, 3000},
        {"the check a second ago", cSecond, 0, 0, false, 0, none, 2000},
        {"a part of a millisecond is a whole one", 3 * cSecond - 400, 0, 0, false, 0, none, 1},
        {"the check due now", 3 * cSecond, 0, 0, false, 0, none, 0},
        {"the check overdue", 10 * cSecond, 0, 0, false, 0, none, 0},
        {"the clock went back past the check", 0, cSecond, 0, false, 0, none, 0},
        {"the clock went back past the purge", 0, 0, cSecond, false, 0, none, 0},
        {"the purge before the check", 599500 * cMillisecond, 599500 * cMillisecond, 0, false, 0, none, 500},
        {"the purge due", 600 * cSecond, 600 * cSecond, 0, false, 0, none, 0},
        {"a deadline before the check", 0, 0, 0, true, 1200 * cMillisecond, none, 1200},
        {"a deadline after the check", 0, 0, 0, true, 5 * cSecond, none, 3000},
        {"a deadline now", cSecond, cSecond, cSecond, true, cSecond, none, 0},
        {"a deadline passed", cSecond, cSecond, cSecond, true, 0, none, 0},
        {"the listener's pace", 0, 0, 0, false, 0, IOMan::cCycleSleepMsec, IOMan::cCycleSleepMsec},
        {"the listener after the check", 0, 0, 0, false, 0, 5000, 3000},
        {"the listener before a deadline", 0, 0, 0, true, cSecond, 250, 250},
    };
    for (const WaitRow& row : rows) {
        SCOPED_TRACE(row.name);
        IOManSchedule schedule;
        schedule.now = At(row.now);
        schedule.lastChannelCheck = At(row.lastChannelCheck);
        schedule.lastPurge = At(row.lastPurge);
        if (row.deadline) schedule.earliestDeadline = At(row.earliestDeadline);
        schedule.listenerMilliseconds = row.listener;
        EXPECT_EQ(IOMan::WaitMilliseconds(schedule), row.expected);
    }
}

TEST(IOManWait, AManagerThatNeverRanChecksAtOnceAndNoneWaitsLongerThanTheCheck) {
    // A new manager's steps last ran at the epoch.
    IOManSchedule fresh;
    fresh.now = At(0);
    EXPECT_EQ(IOMan::WaitMilliseconds(fresh), 0u);
    IOManSchedule idle;
    idle.now = At(0);
    idle.lastChannelCheck = idle.now;
    idle.lastPurge = idle.now;
    EXPECT_EQ(IOMan::WaitMilliseconds(idle), uint32_t{IOMan::cChannelCheckSeconds * 1000});
}

}  // namespace
