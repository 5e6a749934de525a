/*
 * Checks both directions of the interval text format: microseconds written as days and time of
 * day, and text parsed back to microseconds. The two helpers below wrap the writer and the reader,
 * so the tables hold plain numbers and strings. The limits of int64_t get their own rows, since
 * the reader computes in double and has to clamp before it converts. The lexer's word table is
 * tested directly at the end, because the grammar relies on it to recognise the day words.
 */
#include "foundation/containers/FiniteStack.h"
#include "foundation/languages/IntervalAutomaton.h"
#include "foundation/languages/IntervalLexer.h"
#include "foundation/languages/IntervalText.h"
#include "foundation/languages/Parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int64_t cSecond = 1000000;
constexpr int64_t cDay = 86400 * cSecond;
constexpr int64_t cLargest = std::numeric_limits<int64_t>::max();
constexpr int64_t cSmallest = std::numeric_limits<int64_t>::min();

std::string Text(int64_t microseconds) { return IntervalToText(TimeInterval(microseconds)).String(); }
int64_t Read(const char* text) { return TextToInterval(ConstData(text)).Microseconds(); }

// One minus sign covers the whole text, so minus 25 hours is "-1 day, 01:00:00". Whole days drop
// the time of day, and a fraction takes three digits when it is whole milliseconds, otherwise six.
// cSmallest needs care because its magnitude, 2^63, does not fit int64_t.
TEST(IntervalToText, WritesDaysAndTimeOfDay) {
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

    // Starts again at the front of the same area, so the "1 da" above had to be checked first. The
    // "00" written before the throw stays in the buffer.
    Buffer tight(Data(area, 2u));
    EXPECT_THROW(tight << TimeInterval(cSecond), DataOverflow);  // no room for the ':'
    EXPECT_EQ(MakeString(tight.Used()), "00");
}

// Fields may be fractional or run past 59: "1.5:0:0" and "+0:90:00" are both 5400 seconds. Half a
// microsecond truncates to 0, and 200000000 days, about 1.7e19 microseconds, clamps to the limit
// of its sign.
TEST(TextToInterval, ReadsIntervals) {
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

// The comma between days and time is required, the days come first, and a sign may stand only at
// the front.
TEST(TextToInterval, Failures) {
    const char* parsingFailures[] = {
        "5", "1 day 1:00:00", "1 d", "1:2", "1 day, 2 days", "- -1 day", "", "1 hour", "1 days, -1:00:00",
        "1 day +", "1:00:00 1 day", "1 day; 1:00:00", "1 day,", "1 dayss",
    };
    for (const char* text : parsingFailures) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Read(text), ParsingFailure);
    }
    // Four numbers still fit the parser's stack and fail on grammar; the fifth overflows the stack
    // first, so the exception differs.
    EXPECT_THROW(Read("1 2 3 4 5"), StackFull);
    EXPECT_THROW(Read("1 2 3 4"), ParsingFailure);
}

TEST(TextToInterval, ReadsBackWhatTheWriterWrote) {
    // A day is 86400000000 microseconds, a multiple of 8192, so even 106751991 days is exact in a
    // double.
    const int64_t wholeSeconds[] = {0, cSecond, -cSecond, 59 * cSecond, cDay, -cDay, 3 * cDay + 7 * cSecond,
                                    -(5 * cDay + 86399 * cSecond), 106751991 * cDay};
    for (int64_t t : wholeSeconds) {
        SCOPED_TRACE(Text(t));
        EXPECT_EQ(Read(Text(t).c_str()), t);
    }
    // With a fraction, the double arithmetic and the truncation can cost a
    // microsecond.
    EXPECT_EQ(Read("00:00:01.000001"), 1000000);
    EXPECT_EQ(Read(Text(1000500).c_str()), 1000500);
}

// A value of exactly 2^63 microseconds does not fit 64 bits; converting it
// would be undefined (this test runs under the float-cast sanitizer).
TEST(ClampedMicroseconds, ClampsAtAndBeyondTheRange) {
    // Just below 2^63 doubles are 1024 apart, so the nextafter row is 2^63 - 1024 and its cast is
    // defined. -2^63 is itself cSmallest and needs no clamping.
    const double cTwoTo63 = std::ldexp(1.0, 63);
    struct Row {
        double value;
        int64_t expected;
    } rows[] = {
        {0.0, 0},
        {-0.9, 0},
        {1.9, 1},
        {cTwoTo63, cLargest},
        {std::nextafter(cTwoTo63, 0.0), static_cast<int64_t>(std::nextafter(cTwoTo63, 0.0))},
        {cTwoTo63 * 2, cLargest},
        {std::numeric_limits<double>::infinity(), cLargest},
        {-cTwoTo63, cSmallest},
        {std::nextafter(-cTwoTo63, -1e300), cSmallest},
        {-std::numeric_limits<double>::infinity(), cSmallest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ClampedMicroseconds(row.value), row.expected);
    }
}

TEST(TextToInterval, ExactlyTwoTo63MicrosecondsIsTheLargestInterval) {
    // 9223372036854.775808 seconds is 2^63 microseconds.
    EXPECT_EQ(Read("0:0:9223372036854.775808"), cLargest);
    EXPECT_EQ(Read("-0:0:9223372036854.775808"), cSmallest);
}

// Singular and plural give the same token, and an unlisted word gives stop instead of throwing.
TEST(IntervalLexer, TheWordTableIsSorted) {
    EXPECT_TRUE(IntervalLexer::ReservedWords().Sorted());
    EXPECT_EQ(IntervalLexer::ReservedWords()[ConstData("day")], IntervalLanguage::DayWord);
    EXPECT_EQ(IntervalLexer::ReservedWords()[ConstData("days")], IntervalLanguage::DayWord);
    EXPECT_EQ(IntervalLexer::ReservedWords()[ConstData("hour")], IntervalLanguage::stop);
}

}  // namespace
