/*
 * Checks the writing of time intervals as text and the reading of such text back into an interval.
 * An interval is a signed 64-bit count of microseconds. Reading goes through a lexer with a small
 * word table and a parser with a stack of limited size, computes in fixed-point decimal, and
 * clamps to the 64-bit range. The tests check each direction alone, then write and read back many
 * values, with extra care at the ends of the range.
 */
#include "foundation/containers/FiniteStack.h"
#include "foundation/languages/IntervalAutomaton.h"
#include "foundation/languages/IntervalLexer.h"
#include "foundation/languages/IntervalText.h"
#include "foundation/languages/Parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int64_t cSecond = 1000000;
// Days are a fixed 86400 seconds.
constexpr int64_t cDay = 86400 * cSecond;
constexpr int64_t cLargest = std::numeric_limits<int64_t>::max();
constexpr int64_t cSmallest = std::numeric_limits<int64_t>::min();

std::string Text(int64_t microseconds) { return IntervalToText(TimeInterval(microseconds)).String(); }
int64_t Read(const char* text) { return TextToInterval(ConstData(text)).Microseconds(); }

TEST(IntervalToText, WritesDaysAndTimeOfDay) {
    // A zero time of day is left out after days, but a zero interval is still written as
    // "00:00:00". The sign stands once in front and covers the whole text. The fraction has three
    // digits when the microseconds are whole milliseconds (.500) and six otherwise (.000500). The
    // smallest interval ends in 808 where the largest ends in 807, since its magnitude, 2^63, is
    // one greater and does not fit a positive int64_t.
    struct Row {
        int64_t microseconds;
        const char* expected;
    } rows[] = {
        {0, "00:00:00"},
        {cSecond, "00:00:01"},
        {90 * 60 * cSecond, "01:30:00"},
        {cDay, "1 day"},
        {2 * cDay, "2 days"},
        {cDay + cSecond, "1 day, 00:00:01"},
        {-1500000, "-00:00:01.500"},
        {1000500, "00:00:01.000500"},
        {5, "00:00:00.000005"},
        {-(cDay + 3600 * cSecond), "-1 day, 01:00:00"},
        {-cDay, "-1 day"},
        {cDay - 1, "23:59:59.999999"},
        {cSmallest, "-106751991 days, 04:00:54.775808"},
        {cLargest, "106751991 days, 04:00:54.775807"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(Text(row.microseconds), row.expected);
    }
}

TEST(IntervalToText, AShortBufferCutsDigitsButNotSeparators) {
    byte area[4];
    Buffer out(Data(area, sizeof area));
    out << TimeInterval(cDay);  // "1 day" is cut to "1 da"
    EXPECT_EQ(MakeString(out.Used()), "1 da");

    // Room for two bytes: the hours fit, and the ':' after them throws. What was already written
    // stays in the buffer.
    Buffer tight(Data(area, 2u));
    EXPECT_THROW(tight << TimeInterval(cSecond), DataOverflow);  // no room for the ':'
    EXPECT_EQ(MakeString(tight.Used()), "00");
}

TEST(TextToInterval, ReadsIntervals) {
    // Fields are not held to clock ranges: 90 minutes are 5400 seconds. Each field may have a
    // fraction, so 1.5 hours give 5400 seconds too. "2 DAYS, 1:02:03" is 172800 + 3600 + 120 + 3 =
    // 176523 seconds. Half a microsecond is cut to 0, and too many days end at the limit rather
    // than fail.
    struct Row {
        const char* text;
        int64_t expected;
    } rows[] = {
        {"1 day", 86400 * cSecond},
        {"2 DAYS, 1:02:03", 176523 * cSecond},
        {"-0.5 days", -43200 * cSecond},
        {"+0:90:00", 5400 * cSecond},
        {"1.5:0:0", 5400 * cSecond},
        {".25 day", 21600 * cSecond},
        {"0:0:0.0000005", 0},
        {"00:00:01.000500", 1000500},
        {" 1 Day ,\t00:00:01 ", cDay + cSecond},
        {"0:0:100000", 100000 * cSecond},
        {"200000000 days", cLargest},
        {"-200000000 days", cSmallest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Read(row.text), row.expected);
    }
}

TEST(TextToInterval, Failures) {
    // The comma between days and time is required, the days come first, and a sign is accepted
    // only at the very start.
    const char* parsingFailures[] = {
        "5", "1 day 1:00:00", "1 d", "1:2", "1 day, 2 days", "- -1 day", "", "1 hour", "1 days, -1:00:00",
        "1 day +", "1:00:00 1 day", "1 day; 1:00:00", "1 day,", "1 dayss",
    };
    for (const char* text : parsingFailures) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Read(text), ParsingFailure);
    }
    // Numbers that no rule can join pile up on the parser's stack. Four still end as a
    // ParsingFailure, while the fifth finds the stack full, so a caller has to expect both
    // exceptions.
    EXPECT_THROW(Read("1 2 3 4 5"), StackFull);
    EXPECT_THROW(Read("1 2 3 4"), ParsingFailure);
}

TEST(TextToInterval, ReadsBackWhatTheWriterWrote) {
    const int64_t wholeSeconds[] = {0, cSecond, -cSecond, 59 * cSecond, cDay, -cDay, 3 * cDay + 7 * cSecond,
                                    -(5 * cDay + 86399 * cSecond), 106751991 * cDay};
    for (int64_t t : wholeSeconds) {
        SCOPED_TRACE(Text(t));
        EXPECT_EQ(Read(Text(t).c_str()), t);
    }
    EXPECT_EQ(Read("00:00:01.000001"), 1000001);
    EXPECT_EQ(Read("00:00:00.000249"), 249);
    EXPECT_EQ(Read(Text(1000500).c_str()), 1000500);
}

// Every fraction the writer makes, whole microseconds and the texts around
// 2^53 microseconds (where a double no longer holds each one) and the ends
// of the range, reads back to the interval written.
TEST(TextToInterval, ReadsBackEveryFractionTheWriterWrites) {
    // Checks over 56,000 intervals in total; the message is put together just for a mismatch.
    auto expectRoundTrip = [](int64_t t) {
        const std::string text = Text(t);
        if (Read(text.c_str()) != t) ADD_FAILURE() << t << " written as " << text << " reads " << Read(text.c_str());
    };
    for (int64_t t = 0; t < 20000; ++t) expectRoundTrip(t);
    // 37 has no factor in common with 1000, so the last three digits run through all their values.
    for (int64_t t = 20000; t < cSecond; t += 37) expectRoundTrip(t);
    const int64_t cTwoTo53 = int64_t{1} << 53;
    // The bases at the ends stay 2000 away from the limits, so adding up to 1000 cannot overflow.
    // The last base lies 500 below a whole number of days, so its range crosses that border.
    for (int64_t base : {cTwoTo53, -cTwoTo53, cLargest - 2000, cSmallest + 2000, 106751991 * cDay - 500})
        for (int64_t d = -1000; d <= 1000; ++d) expectRoundTrip(base + d);
    expectRoundTrip(cLargest);
    expectRoundTrip(cSmallest);
}

TEST(TextToInterval, FractionsOfEveryFieldAreReadExactly) {
    // One microsecond is about 0.00000000001157407407407 days, so the last digit decides between 1
    // and 0. In the row with 104249991 days a double would step by 1024 microseconds and lose the
    // final 1. Very large numbers must clamp, not wrap round.
    struct Row {
        const char* text;
        int64_t expected;
    } rows[] = {
        {"0.000001 days", 86400},                  // 0.0864 s, exactly
        {"0.0000000000115740740741 days", 1},      // just above 1 microsecond
        {"0.0000000000115740740740 days", 0},      // just below
        {"0.1:0:0", 360 * cSecond},
        {"0:0.1:0", 6 * cSecond},
        {"0:0:0.9999999", 999999},                 // truncated, not rounded
        {"-0:0:0.0000019", -1},                    // toward zero
        {"104249991 days, 0:0:0.000001", 104249991 * cDay + 1},
        // Saturated long before 128 bits overflow (found by fuzzing).
        {"39999999999999999999339:1666:6", cLargest},
        {"99999999999999999999999999 days", cLargest},
        {"-0:0:99999999999999999999999999.5", cSmallest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Read(row.text), row.expected);
    }
}

// Seconds in fixed point to microseconds: truncated toward zero, clamped at
// and beyond the 64-bit range (2^63 microseconds does not fit).
TEST(ClampedMicroseconds, TruncatesAndClampsAtAndBeyondTheRange) {
    // One microsecond in the fixed-point unit; a value one below it must still give 0.
    const FixedDecimal cMicrosecond = cFixedDecimalOne / 1000000;
    // 2^63 does not fit int64_t, so the shift is done in the wider FixedDecimal.
    const FixedDecimal cTwoTo63 = FixedDecimal{1} << 63;
    // Two steps below one microsecond and one step below two, then both ends: (2^63 - 1)
    // microseconds is the last value that fits on the positive side, while -2^63 fits exactly and
    // anything beyond it is clamped.
    struct Row {
        FixedDecimal seconds;
        int64_t expected;
    } rows[] = {
        {0, 0},
        {cMicrosecond - 1, 0},
        {-(cMicrosecond - 1), 0},
        {2 * cMicrosecond - 1, 1},
        {(cTwoTo63 - 1) * cMicrosecond, cLargest},
        {cTwoTo63 * cMicrosecond, cLargest},
        {cFixedDecimalLimit, cLargest},
        {-cTwoTo63 * cMicrosecond, cSmallest},
        {(-cTwoTo63 - 1) * cMicrosecond, cSmallest},
        {-cFixedDecimalLimit, cSmallest},
    };
    for (const Row& row : rows) {
        // The double serves the failure message and may be rounded; the comparison uses the exact
        // value.
        SCOPED_TRACE(static_cast<double>(row.seconds));
        EXPECT_EQ(ClampedMicroseconds(row.seconds), row.expected);
    }
}

TEST(TextToInterval, ExactlyTwoTo63MicrosecondsIsTheLargestInterval) {
    // 9223372036854.775808 seconds is 2^63 microseconds.
    EXPECT_EQ(Read("0:0:9223372036854.775808"), cLargest);
    // On the negative side the same magnitude fits, so this is an exact result and not a clamped
    // one.
    EXPECT_EQ(Read("-0:0:9223372036854.775808"), cSmallest);
}

TEST(IntervalLexer, TheWordTableIsSorted) {
    EXPECT_TRUE(IntervalLexer::ReservedWords().Sorted());
    EXPECT_EQ(IntervalLexer::ReservedWords()[ConstData("day")], IntervalLanguage::DayWord);
    EXPECT_EQ(IntervalLexer::ReservedWords()[ConstData("days")], IntervalLanguage::DayWord);
    // Words outside the table map to stop, which is why "1 hour" fails to parse.
    EXPECT_EQ(IntervalLexer::ReservedWords()[ConstData("hour")], IntervalLanguage::stop);
}

}  // namespace
