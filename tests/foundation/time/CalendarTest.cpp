/*
 * Checks the calendar, time of day, zone and text code two ways: against values written out by
 * hand and against a Python script run as a separate process. Small helpers build dates and times
 * field by field, without checks or conversion, so a test can also make invalid ones. Absolute
 * days count from January 1 of year 0, instants count microseconds from 1970, and zone offsets are
 * seconds that local time is ahead of UTC. The exhaustive date test walks the script's year rows
 * with one running day counter, while the random text test sends its cases in one batch and reads
 * the answers back in the same order.
 */
#include "foundation/time/DateRecord.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeOfDay.h"
#include "foundation/time/TimeZone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

constexpr int64_t cSecond = 1000000;

// Takes year, month, day, although the record itself is laid out day first. Nothing is checked, so
// month 0 or 13 and day 0 reach the record as given.
DateRecord Date(uint32_t year, uint32_t month, uint32_t day) {
    return DateRecord{static_cast<uint8_t>(day), static_cast<Month>(month), year};
}

// The date and time are taken as local to the offset; nothing is shifted. With 19800, 19:29:37
// stays 19:29:37 and means 13:59:37 UTC.
TimeObject Time(DateRecord date, TimeOfDay time, int32_t offset) {
    TimeObject t;
    t.date = date;
    t.time = time;
    t.zone = TimeZone(offset);
    return t;
}

std::string Text(ConstData data) { return MakeString(data); }

// One row of the Python calendar: a year, its January 1 as an absolute day
// and a weekday, and its month lengths.
struct YearRow {
    uint32_t year;
    uint32_t january1;
    uint32_t weekday;
    // January is at index 0, so month m is read as lengths[m - 1].
    uint32_t lengths[12];
};

std::vector<YearRow> PythonCalendar() {
    testsupport::ProcessResult result = testsupport::RunPython("oracles/civil_dates.py", {"years"});
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The caller's check on the row count stops the test if the script gave too
    // little.
    EXPECT_EQ(result.exitCode, 0);
    std::vector<YearRow> rows;
    std::istringstream in(result.output);
    YearRow row{};
    while (in >> row.year >> row.january1 >> row.weekday) {
        for (uint32_t& length : row.lengths) in >> length;
        rows.push_back(row);
    }
    return rows;
}

TEST(Calendar, LeapYears) {
    // Century years decide the rule: 1900 and 2100 are common years, 2000 divides by 400 and is
    // leap, and so is year 0.
    struct {
        uint32_t year;
        bool leap;
    } rows[] = {{0, true}, {4, true}, {1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.year);
        EXPECT_EQ(DateRecord::IsLeapYear(row.year), row.leap);
        EXPECT_EQ(DateRecord::DaysIn(row.year), row.leap ? 366u : 365u);
    }
}

// Every date of the years 0 to 9999 against Python's calendar: its absolute
// day, its weekday and the way back from the absolute day, and the first day
// past each month is not a valid date.
TEST(Calendar, EveryDateOfTenThousandYearsAgainstPython) {
    std::vector<YearRow> rows = PythonCalendar();
    ASSERT_EQ(rows.size(), 10000u);
    uint32_t mismatches = 0;
    // Never reset between years: it grows by one per date, so a month of wrong length would throw
    // off the January 1 check of the following year.
    uint32_t absolute = 0;
    for (const YearRow& row : rows) {
        ASSERT_EQ(absolute, row.january1) << "year " << row.year;
        ASSERT_EQ(DateRecord::DaysBefore(row.year), row.january1) << "year " << row.year;
        for (uint32_t month = 1; month <= 12; ++month) {
            ASSERT_EQ(DaysIn(static_cast<Month>(month), DateRecord::IsLeapYear(row.year)), row.lengths[month - 1]);
            for (uint32_t day = 1; day <= row.lengths[month - 1]; ++day, ++absolute) {
                DateRecord date = Date(row.year, month, day);
                // Starts from an unrelated date so that SetAbsoluteDay has to write day, month and
                // year; a field left alone would show as a mismatch.
                DateRecord back = Date(7, 7, 7);
                back.SetAbsoluteDay(absolute);
                // Steps on from January 1's weekday, with Sunday as 0. Year 0 begins on 6,
                // Saturday, so January 2 gives (6 + 1) % 7 = 0, Sunday.
                uint32_t weekday = (row.weekday + absolute - row.january1) % 7;
                bool good = date.Valid() && date.AbsoluteDay() == absolute && back == date &&
                            static_cast<uint32_t>(date.DayOfWeek()) == weekday &&
                            DateRecord::YearOf(absolute) == row.year;
                // The loop covers about 3.65 million dates, so only the first five mismatches are
                // printed. All of them are still counted for the final check.
                if (!good && ++mismatches <= 5) {
                    ADD_FAILURE() << row.year << "-" << month << "-" << day << " absolute " << absolute;
                }
            }
            EXPECT_FALSE(Date(row.year, month, row.lengths[month - 1] + 1).Valid());
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(Calendar, FixedPoints) {
    DateRecord epoch = Date(1970, 1, 1);
    EXPECT_EQ(epoch.AbsoluteDay(), 719528u);
    // Agrees with year 0 beginning on a Saturday: 719528 % 7 is 5, and (6 + 5) % 7 is 4, Thursday.
    EXPECT_EQ(epoch.DayOfWeek(), DayOfWeek::Thursday);
    EXPECT_EQ(Date(0, 1, 1).AbsoluteDay(), 0u);
    EXPECT_EQ(Date(0, 1, 1).DayOfWeek(), DayOfWeek::Saturday);

    DateRecord leapDay = Date(2000, 2, 29);
    leapDay += 1u;
    EXPECT_EQ(leapDay, Date(2000, 3, 1));
    leapDay -= 1;
    EXPECT_EQ(leapDay, Date(2000, 2, 29));
    // A negative step goes back across the year's start: 59 days reach January 1, 2000, and the
    // other 307 lead to February 28, 1999.
    leapDay += -366;
    EXPECT_EQ(leapDay, Date(1999, 2, 28));
    leapDay -= -365;
    EXPECT_EQ(leapDay, Date(2000, 2, 28));
    // The difference is signed, and this span holds February 29, 2000, hence 366 and not 365.
    EXPECT_EQ(Date(2000, 3, 1) - Date(1999, 3, 1), 366);
    EXPECT_EQ(Date(1999, 3, 1) - Date(2000, 3, 1), -366);
}

TEST(Calendar, DayOfYearAndMonths) {
    // Days of the year count from 0, so March 1 is 31 + 29 = 60 in a leap year and 59 otherwise.
    EXPECT_EQ(Date(2024, 1, 1).DayOfYear(), 0);
    EXPECT_EQ(Date(2024, 3, 1).DayOfYear(), 60);
    EXPECT_EQ(Date(2023, 3, 1).DayOfYear(), 59);
    EXPECT_EQ(Date(2024, 12, 31).DayOfYear(), 365);
    EXPECT_EQ(DaysBefore(Month::December, true), 335);
    EXPECT_EQ(DaysBefore(Month::December, false), 334);
    // Day 333 is November 30 and 334 is December 1 in a common year. Numbers past the year's end
    // stay in December.
    EXPECT_EQ(MonthOf(333, false), Month::November);
    EXPECT_EQ(MonthOf(334, false), Month::December);
    EXPECT_EQ(MonthOf(400, false), Month::December);
    DateRecord date = Date(2024, 1, 1);
    date.SetDayOfYear(59);
    EXPECT_EQ(date, Date(2024, 2, 29));
    // A day beyond the year is carried, invalid, in December.
    date.SetDayOfYear(366);
    // A leap year's last day is 365. With 335 days before December, 366 would be December 32.
    EXPECT_EQ(date.month, Month::December);
    EXPECT_FALSE(date.Valid());
}

TEST(Calendar, InvalidMonthsHaveNoDaysAndNoNames) {
    EXPECT_EQ(DaysIn(static_cast<Month>(0), false), 0);
    EXPECT_EQ(DaysIn(static_cast<Month>(13), true), 0);
    EXPECT_EQ(DaysBefore(static_cast<Month>(13), true), 0);
    EXPECT_FALSE(Date(2024, 0, 1).Valid());
    EXPECT_FALSE(Date(2024, 13, 1).Valid());
    EXPECT_FALSE(Date(2024, 1, 0).Valid());
    EXPECT_TRUE(MonthToText(static_cast<Month>(13)).IsEmpty());
    EXPECT_TRUE(DayOfWeekToText(static_cast<DayOfWeek>(7)).IsEmpty());
}

TEST(Calendar, Ordering) {
    // In each of the first three checks a different field decides: year, then month, then day. The
    // larger day on the left must not win over an earlier year or month.
    EXPECT_TRUE(Date(2023, 12, 31) < Date(2024, 1, 1));
    EXPECT_TRUE(Date(2024, 1, 31) < Date(2024, 2, 1));
    EXPECT_TRUE(Date(2024, 2, 1) < Date(2024, 2, 2));
    EXPECT_FALSE(Date(2024, 2, 2) < Date(2024, 2, 2));
}

TEST(Calendar, NamesOfMonthsAndDays) {
    const char* shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* fullMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
    for (uint32_t m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        Month month = static_cast<Month>(m);
        EXPECT_EQ(Text(MonthToText(month)), shortMonths[m - 1]);
        EXPECT_EQ(Text(FullNameOfMonth(month)), fullMonths[m - 1]);
        EXPECT_EQ(Text(MonthToTwoDigits(month)), (m < 10 ? "0" : "") + std::to_string(m));
    }
    const char* shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* fullDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (uint32_t d = 0; d < 7; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(Text(DayOfWeekToText(static_cast<DayOfWeek>(d))), shortDays[d]);
        EXPECT_EQ(Text(FullNameOfDayOfWeek(static_cast<DayOfWeek>(d))), fullDays[d]);
    }
}

TEST(TimeOfDay, WrapsThroughMidnight) {
    struct {
        TimeOfDay start;
        int32_t shift;
        TimeOfDay expected;
    } rows[] = {
        {{23, 59, 59}, 2, {0, 0, 1}},       {{0, 0, 0}, -1, {23, 59, 59}},    {{12, 0, 0}, 86400, {12, 0, 0}},
        {{12, 0, 0}, -86401, {11, 59, 59}}, {{1, 2, 3}, 3600 + 60 + 1, {2, 3, 4}},
        {{0, 0, 0}, INT32_MIN, {20, 45, 52}},  // 2^31 s back is 3h 14m 8s back modulo a day
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shift);
        TimeOfDay t = row.start;
        t += row.shift;
        EXPECT_EQ(t, row.expected);
        TimeOfDay back = row.expected;
        // The way back is skipped for INT32_MIN, since its negation does not fit in int32_t.
        if (row.shift != INT32_MIN) {
            back -= row.shift;
            EXPECT_EQ(back, row.start);
        }
    }
    TimeOfDay t{0, 0, 0};
    t -= 1u;
    EXPECT_EQ(t, (TimeOfDay{23, 59, 59}));
    // A second count beyond one day wraps too: 86461 leaves 61 seconds, which is 00:01:01.
    t.SetSecondOfDay(86400 + 61);
    EXPECT_EQ(t, (TimeOfDay{0, 1, 1}));
    // Subtraction gives a signed distance within one day and does not wrap: 36000 - 39601 = -3601.
    EXPECT_EQ((TimeOfDay{10, 0, 0}) - (TimeOfDay{11, 0, 1}), -3601);
    EXPECT_TRUE((TimeOfDay{10, 59, 59}) < (TimeOfDay{11, 0, 0}));
    EXPECT_FALSE((TimeOfDay{24, 0, 0}).Valid());
    EXPECT_FALSE((TimeOfDay{0, 60, 0}).Valid());
    EXPECT_TRUE((TimeOfDay{23, 59, 59}).Valid());
}

TEST(TimeObject, FromInstants) {
    TimeObject standard;
    EXPECT_EQ(standard, Time(Date(1970, 1, 1), {0, 0, 0}, 0));
    // Equality of time objects compares moments and ignores how they are zoned, so the offset
    // needs its own check.
    EXPECT_EQ(standard.zone.Offset(), 0);

    TimeObject plusOne(Instant(0), TimeZone(3600));
    EXPECT_TRUE(plusOne.date == Date(1970, 1, 1));
    EXPECT_EQ(plusOne.time, (TimeOfDay{1, 0, 0}));
    EXPECT_EQ(TimeToText(plusOne).String(), "Thu, 01 Jan 1970 01:00:00 +0100");
    EXPECT_EQ(Instant(plusOne), Instant(0));

    // The fraction is dropped toward zero first: -1.5 s is one second back.
    TimeObject before(Instant(-1500000), TimeZone(0));
    EXPECT_TRUE(before.date == Date(1969, 12, 31));
    // Rounding down instead would give two seconds back, 23:59:58.
    EXPECT_EQ(before.time, (TimeOfDay{23, 59, 59}));
}

TEST(TimeObject, SecondsArithmetic) {
    TimeObject t;
    t += -1;
    EXPECT_TRUE(t.date == Date(1969, 12, 31));
    EXPECT_EQ(t.time, (TimeOfDay{23, 59, 59}));
    TimeObject day = t + 86400;
    EXPECT_TRUE(day.date == Date(1970, 1, 1));
    EXPECT_EQ(day.time, t.time);
    EXPECT_EQ(day - t, 86400);
    EXPECT_EQ((day - 86400 * 365) - day, -86400 * 365);
    TimeObject late = Time(Date(2024, 2, 28), {23, 0, 0}, 0);
    // One hour reaches midnight of February 29, and the further day reaches March 1, so the carry
    // must know that 2024 is a leap year.
    late += 3600 + 86400;
    EXPECT_EQ(late, Time(Date(2024, 3, 1), {0, 0, 0}, 0));
    late -= 1;
    EXPECT_EQ(late, Time(Date(2024, 2, 29), {23, 59, 59}, 0));
}

TEST(TimeObject, SameMomentInTwoZones) {
    TimeObject utc = Time(Date(2026, 12, 15), {13, 59, 36}, 0);
    TimeObject kolkata = utc;
    // SetTimeZone keeps the moment and rewrites the local date and time: 13:59:36 plus 5 h 30 min
    // is 19:29:36.
    kolkata.SetTimeZone(TimeZone(19800));
    EXPECT_EQ(kolkata.time, (TimeOfDay{19, 29, 36}));
    EXPECT_EQ(kolkata.zone.Offset(), 19800);
    EXPECT_TRUE(kolkata == utc);
    EXPECT_TRUE(utc == kolkata);
    EXPECT_EQ(kolkata - utc, 0);
    EXPECT_FALSE(kolkata < utc);
    EXPECT_FALSE(utc < kolkata);
    EXPECT_EQ(Instant(kolkata), Instant(utc));
    TimeObject later = Time(Date(2026, 12, 15), {19, 29, 37}, 19800);
    EXPECT_TRUE(utc < later);
    EXPECT_EQ(later - utc, 1);
    // Across midnight into the previous day.
    TimeObject west = utc;
    west.SetTimeZone(TimeZone(-14 * 3600));
    EXPECT_TRUE(west.date == Date(2026, 12, 14));
    EXPECT_EQ(west.time, (TimeOfDay{23, 59, 36}));
}

TEST(TimeObject, ZonedTimesOfDay) {
    ZonedTimeOfDay ten{{10, 0, 0}, TimeZone(0)};
    ZonedTimeOfDay eleven{{11, 0, 0}, TimeZone(3600)};
    EXPECT_TRUE(ten == eleven);
    EXPECT_TRUE(eleven == ten);
    EXPECT_FALSE(ten == (ZonedTimeOfDay{{11, 0, 0}, TimeZone(0)}));
    ZonedTimeOfDay early{{0, 30, 0}, TimeZone(3600)};
    early.SetTimeZone(TimeZone(0));
    // There is no date to carry into, so 00:30 less one hour simply wraps to 23:30.
    EXPECT_EQ(early.time, (TimeOfDay{23, 30, 0}));
    EXPECT_EQ(ZonedTimeOfDayToText(eleven).String(), "11:00:00 +0100");
}

TEST(TimeTexts, Zones) {
    // Seconds of an offset are dropped but its sign stays, so -59 gives "-0000". INT32_MIN is
    // 596523 hours and 14 minutes back, cut after "-5965".
    struct {
        int32_t offset;
        const char* text;
    } rows[] = {
        {0, "+0000"},      {59, "+0000"},       {-59, "-0000"},      {3600, "+0100"},   {-19800, "-0530"},
        {45900, "+1245"},  {-12600, "-0330"},   {99 * 3600 + 59 * 60, "+9959"},
        {100 * 3600, "+1000"},  // 100 hours is cut at 5 characters
        {INT32_MIN, "-5965"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(TimeZoneToText(TimeZone(row.offset)).String(), row.text);
    }
}

TEST(TimeTexts, DatesTimesAndCuts) {
    EXPECT_EQ(DateToText(Date(1970, 1, 1)).String(), "Thu, 01 Jan 1970");
    // Years are padded to four digits and longer ones lose their last digits, so 12345 is written
    // as 1234.
    EXPECT_EQ(DateToText(Date(12, 6, 5)).String(), "Tue, 05 Jun 0012");
    EXPECT_EQ(DateToText(Date(12345, 6, 5)).String(), "Tue, 05 Jun 1234");
    EXPECT_EQ(TimeOfDayToText({7, 8, 9}).String(), "07:08:09");
    EXPECT_EQ(TimeToText(Instant(1796997576 * cSecond), TimeZone(0)).String(), "Fri, 11 Dec 2026 13:59:36 +0000");
    // A year of ten digits still cannot make the fixed-capacity text throw.
    TimeObject far = Time(Date(4000000000u, 1, 1), {0, 0, 0}, 0);
    EXPECT_EQ(TimeToText(far).Length(), 31u);

    // Into a caller's buffer: parts are cut, a separator without room throws.
    byte area[6];
    Buffer cut(Data(area, 6u));
    cut << TimeOfDay{12, 34, 56};
    // The second colon takes the last byte, so the seconds are cut to nothing without a throw.
    EXPECT_EQ(Text(cut.Used()), "12:34:");
    byte small[2];
    Buffer noRoom(Data(small, 2u));
    EXPECT_THROW(noRoom << (TimeOfDay{12, 34, 56}), DataOverflow);
    byte room[5];
    Buffer weekday(Data(room, 5u));
    EXPECT_THROW(weekday << Date(1970, 1, 1), DataOverflow);  // "Thu, " fits; "01" fits, the space does not
    // The weekday part fills all five bytes, so no digit of the day is stored. What was written
    // before the throw stays in the buffer.
    EXPECT_EQ(Text(weekday.Used()), "Thu, ");
}

// Random moments of the years 1 to 9999 in zones of whole minutes, written by
// us and by Python's email.utils; each must also convert back to its instant.
TEST(TimeTexts, AgainstPython) {
    // One day is kept free at both ends because offsets reach 16 hours; local times then stay
    // within years 1 to 9999, the range of Python's datetime.
    const int64_t cFirst = -62135596800 + 86400;  // 0001-01-02 00:00:00 UTC
    const int64_t cLast = 253402300799 - 86400;   // 9999-12-30 23:59:59 UTC
    // The fixed seed repeats the same cases on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<int64_t> seconds(cFirst, cLast);
    std::uniform_int_distribution<int32_t> minutes(-16 * 60, 16 * 60);
    // Fixed cases come first: the epoch in zones on either side of UTC, midnight of February 29,
    // 2000, and the second before the epoch.
    std::vector<std::pair<int64_t, int32_t>> cases = {{0, 3600}, {0, -19800}, {951782400, 0}, {-1, 0}};
    for (int i = 0; i < 2000; ++i) cases.emplace_back(seconds(random), minutes(random) * 60);

    std::string input;
    for (const auto& [s, offset] : cases) input += std::to_string(s) + " " + std::to_string(offset) + "\n";
    testsupport::ProcessResult result = testsupport::RunPython("oracles/civil_dates.py", {"texts"}, input);
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream expected(result.output);
    for (const auto& [s, offset] : cases) {
        SCOPED_TRACE(std::to_string(s) + " " + std::to_string(offset));
        std::string line;
        // A missing line ends the test here, as every later comparison would also lack its answer.
        ASSERT_TRUE(std::getline(expected, line));
        Instant instant(s * cSecond);
        TimeObject time(instant, TimeZone(offset));
        EXPECT_TRUE(time.Valid());
        EXPECT_EQ(TimeToText(time).String(), line);
        EXPECT_EQ(TimeToText(instant, TimeZone(offset)).String(), line);
        EXPECT_EQ(Instant(time), instant);
    }
}

TEST(Instant, NowAndToday) {
    // Readings of the system time on both sides bracket Now, so the test holds even when a second
    // passes in between.
    int64_t before = static_cast<int64_t>(time(nullptr));
    Instant now = Instant::Now();
    int64_t after = static_cast<int64_t>(time(nullptr));
    EXPECT_EQ(now.Microseconds() % cSecond, 0);
    EXPECT_GE(now.WholeSeconds(), before);
    EXPECT_LE(now.WholeSeconds(), after);
    DateRecord today = Today(TimeZone(0));
    EXPECT_TRUE(today.Valid());
    EXPECT_GE(today.year, 2024u);
}

TEST(Instant, FarYearsSaturate) {
    // Year 4000000000 is far beyond what 64 bits of microseconds can hold, about 292000 years
    // either way, so the conversion stops at Latest.
    EXPECT_EQ(Instant(Time(Date(4000000000u, 1, 1), {0, 0, 0}, 0)), Instant::Latest());
    EXPECT_EQ(Instant(Time(Date(9999, 12, 31), {23, 59, 59}, 0)), Instant(253402300799 * cSecond));
    // Year 0 still converts exactly: 719528 days before 1970 times 86400 seconds is 62167219200.
    EXPECT_EQ(Instant(Time(Date(0, 1, 1), {0, 0, 0}, 0)), Instant(-62167219200 * cSecond));
}

}  // namespace
