// The daily quiet window: the start-time reader, the window of a day (its
// times checked against Python's datetime), and the wait on the main thread
// on a test clock, with the records the I/O manager is sent.
#include "agent/QuietWindow.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/TestConfigFile.h"
#include "runtime/control/ControlManager.h"
#include "support/AgentStateOverrides.h"
#include "support/EnvironmentOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "uilink/UIConnect.h"
#include "uilink/UIEndQuietModeData.h"
#include "uilink/UIStartQuietModeData.h"

namespace {

constexpr int64_t cSecond = 1000000;

TEST(QuietStartTimeReader, ReadsHoursThenMinutesAndRefusesTheRest) {
    struct Row {
        const char* text;
        bool reads;
        uint32_t hour;
        uint32_t minute;
    };
    const Row rows[] = {
        {"23:59", true, 23, 59},
        {"0:0", true, 0, 0},
        {"08:30:15", true, 8, 30},  // anything after a second ':' is ignored
        {"12:30:", true, 12, 30},
        {"007:05", true, 7, 5},
        {"7", false, 0, 0},  // no minutes
        {"7:", false, 0, 0},
        {":30", false, 0, 0},
        {"", false, 0, 0},
        {"24:00", false, 0, 0},
        {"12:60", false, 0, 0},
        {"1a:00", false, 0, 0},
        {"12:3x", false, 0, 0},
        {" 1:00", false, 0, 0},
        {"-1:00", false, 0, 0},
        {"+1:00", false, 0, 0},
        {"99999999999999999999999:00", false, 0, 0},  // beyond 64 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        QuietStartTime start{77, 77};
        EXPECT_EQ(ReadQuietStartTime(ConstData(row.text), start), row.reads);
        EXPECT_EQ(start.hour, row.reads ? row.hour : 77u);
        EXPECT_EQ(start.minute, row.reads ? row.minute : 77u);
    }
}

TEST(QuietWindowOfTheDay, StartsOnNowsLocalDateAndEndsByMidnight) {
    struct Row {
        int64_t now;
        int32_t offset;
        const char* start;
        uint32_t hour;
        uint32_t minute;
        uint32_t seconds;
    };
    // 2026-12-27 12:00:00 UTC, and a moment just after a local midnight.
    constexpr int64_t cNoon = 1798372800;
    const Row rows[] = {
        {cNoon, 0, "23:59", 23, 59, 120},  // would run past midnight: ends there
        {cNoon, 0, "08:30:15", 8, 30, 600},
        {cNoon, 3600, "00:00", 0, 0, 72000},
        {cNoon, -5 * 3600, "22:00", 22, 0, 3600},
        {cNoon, 14 * 3600, "01:15", 1, 15, 1},  // the local date is already the next day
        {cNoon - 12 * 3600 + 30, 0, "23:00", 23, 0, 7200},
        {cNoon, 19800, "12:00", 12, 0, 4000},
    };
    std::ostringstream input;
    for (const Row& row : rows)
        input << row.now << ' ' << row.offset << ' ' << row.hour << ' ' << row.minute << ' ' << row.seconds << '\n';
    const testsupport::ProcessResult oracle = testsupport::RunPython("agent/quiet_window.py", {}, input.str());
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream expected(oracle.output);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.start) + " at " + std::to_string(row.now) + " offset " + std::to_string(row.offset));
        int64_t start = 0, end = 0;
        ASSERT_TRUE(expected >> start >> end);
        QuietWindow window;
        ASSERT_TRUE(TodaysQuietWindow(ConstData(row.start), row.seconds, Instant(row.now * cSecond),
                                      TimeZone(row.offset), window));
        EXPECT_EQ(window.start, Instant(start * cSecond));
        EXPECT_EQ(window.end, Instant(end * cSecond));
    }
}

TEST(QuietWindowOfTheDay, MidnightEndsAWindowBegunLateInTheDay) {
    // 23:59 local for 120 s: the minute to midnight, not into the next day.
    constexpr int64_t cDay = 1798329600;  // 2026-12-27 00:00:00 UTC
    QuietWindow window;
    ASSERT_TRUE(TodaysQuietWindow(ConstData("23:59"), 120, Instant((cDay + 23 * 3600 + 59 * 60 + 5) * cSecond),
                                  TimeZone(0), window));
    EXPECT_EQ(window.start, Instant((cDay + 86340) * cSecond));
    EXPECT_EQ(window.end, Instant((cDay + 86400) * cSecond));
    EXPECT_TRUE(window.Contains(Instant((cDay + 86399) * cSecond)));
    EXPECT_FALSE(window.Contains(Instant((cDay + 86400) * cSecond)));
    // A look just after midnight finds the new day's window not yet begun.
    ASSERT_TRUE(TodaysQuietWindow(ConstData("23:59"), 120, Instant((cDay + 86430) * cSecond), TimeZone(0), window));
    EXPECT_FALSE(window.Contains(Instant((cDay + 86430) * cSecond)));
}

TEST(QuietWindowOfTheDay, LengthsOutsideOneSecondToTwentyHoursGiveNone) {
    struct Row {
        const char* start;
        uint32_t seconds;
        bool window;
    };
    const Row rows[] = {
        {"10:00", 0, false},  {"10:00", 72001, false}, {"10:00", 1, true}, {"10:00", 72000, true},
        {"7", 600, false},    {"24:00", 600, false},   {"12:60", 600, false}, {"1a:00", 600, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.start) + " for " + std::to_string(row.seconds));
        QuietWindow window{Instant(1), Instant(2)};
        EXPECT_EQ(TodaysQuietWindow(ConstData(row.start), row.seconds, Instant(1798372800 * cSecond), TimeZone(0),
                                    window),
                  row.window);
        if (!row.window) {
            EXPECT_EQ(window.start, Instant(1));
        }
    }
}

// EnforceQuietWindow on a clock that a minute's sleep moves on a minute, in
// the zone "UTC+2" (POSIX "XQT-2"), with the quiet settings of a client file.
class QuietWindowWait : public testing::Test {
protected:
    void SetUp() override {
        tzset();
        gClock.SetNow(Instant());
        gClock.ForgetSleeps();
        gClock.OnSleep(nullptr);
    }

    void Configure(const char* enable, const char* start, const char* seconds) {
        config.SetSetting("_ZIVClient_Resource_QuietEnable", enable);
        config.SetSetting("_ZIVClient_Resource_QuietStartTime", start);
        config.SetSetting("_ZIVClient_Resource_QuietSeconds", seconds);
        config.Write();
    }
    static std::deque<std::unique_ptr<UIData>> SentToIOManager() {
        std::deque<std::unique_ptr<UIData>> records;
        MainToIOManagerQueue().ReadMessages(records);
        return records;
    }

    // The process's clock: run control's sleep moves it
    // and takes no time.
    static SimulatedClock gClock;
    // The C library reads the zone again once TZ is back (members end in reverse).
    struct ZoneReread {
        ~ZoneReread() { tzset(); }
    } reread;
    testsupport::EnvironmentVariableOverride zone{"TZ", std::string("XQT-2")};
    testconfig::TestConfigFile config;
    testsupport::UIQueuesOverride queues;
    ClockOverride clock{gClock};
};

SimulatedClock QuietWindowWait::gClock;

// 2026-12-27 00:00:00 in UTC+2.
constexpr int64_t cLocalDay = 1798329600 - 7200;

TEST_F(QuietWindowWait, WaitsAMinuteAtATimeUntilTheWindowEnds) {
    Configure("1", "23:57", "600");
    // Entered 30 s into a window that midnight cuts to three minutes.
    gClock.SetNow(Instant((cLocalDay + 23 * 3600 + 57 * 60 + 30) * cSecond));
    EnforceQuietWindow();
    // Three minutes asleep, a minute at a time: the wait ends 30 s past
    // midnight, not at it.
    EXPECT_EQ(gClock.SleptMilliseconds(), 180000u);
    EXPECT_EQ(gClock.Now(), Instant((cLocalDay + 86400 + 30) * cSecond));
    std::deque<std::unique_ptr<UIData>> sent = SentToIOManager();
    ASSERT_EQ(sent.size(), 2u);
    auto* begun = dynamic_cast<UIStartQuietModeData*>(sent[0].get());
    ASSERT_NE(begun, nullptr);
    EXPECT_EQ(begun->start, Instant((cLocalDay + 23 * 3600 + 57 * 60) * cSecond));
    EXPECT_EQ(begun->end, Instant((cLocalDay + 86400) * cSecond));
    EXPECT_NE(dynamic_cast<UIEndQuietModeData*>(sent[1].get()), nullptr);

    // The next cycle, past midnight, finds no window.
    gClock.ForgetSleeps();
    EnforceQuietWindow();
    EXPECT_TRUE(gClock.SleepLengths().empty());
    EXPECT_TRUE(SentToIOManager().empty());
}

TEST_F(QuietWindowWait, OutsideTheWindowOrWithoutTheSettingsNothingWaits) {
    struct Row {
        const char* enable;
        const char* start;
        const char* seconds;
        int64_t secondOfDay;
    };
    const Row rows[] = {
        {"0", "10:00", "3600", 10 * 3600 + 60},      // quiet mode off
        {"1", "", "3600", 10 * 3600 + 60},           // no start time
        {"1", "10:00", "3600", 10 * 3600 - 1},       // a second early
        {"1", "10:00", "3600", 11 * 3600},           // at the end
        {"1", "10:00", "0", 10 * 3600},              // no length
        {"1", "10:00", "72001", 10 * 3600},          // too long
        {"1", "24:00", "3600", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.enable) + " " + row.start + " " + row.seconds + " at " +
                     std::to_string(row.secondOfDay));
        Configure(row.enable, row.start, row.seconds);
        gClock.SetNow(Instant((cLocalDay + row.secondOfDay) * cSecond));
        gClock.ForgetSleeps();
        EnforceQuietWindow();
        EXPECT_TRUE(gClock.SleepLengths().empty());
        EXPECT_TRUE(SentToIOManager().empty());
    }
}

TEST_F(QuietWindowWait, AStopRequestEndsTheWaitAndTheEndIsStillSent) {
    Configure("1", "10:00", "3600");
    // In a child: a stop request stays for the rest of the process.
    const int result = testsupport::RunInChild([] {
        gClock.SetNow(Instant((cLocalDay + 10 * 3600 + 5) * cSecond));
        gClock.OnSleep([](uint32_t) { ControlManager::The().SetStopRequest(15); });
        EnforceQuietWindow();
        std::deque<std::unique_ptr<UIData>> sent = SentToIOManager();
        if (gClock.SleepLengths().size() != 1) return 1;
        if (sent.size() != 2 || !dynamic_cast<UIEndQuietModeData*>(sent[1].get())) return 2;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
