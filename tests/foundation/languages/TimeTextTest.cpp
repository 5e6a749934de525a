/*
 * Checks the reading of mail-style dates, times of day and zones from text. A TimeLexer turns
 * bytes into words and numerals, a TimeParser matches them against the TimeLanguage grammar, and a
 * TimeAutomaton holds the resulting date, time and zone; the TextTo functions are the way in for
 * most tests. Results are compared through Show, and failures by exception type, which tells a
 * text of the wrong form from one that names an impossible date, time, weekday or zone. The last
 * test compares 2000 generated dates with Python, whole and byte by byte.
 */
#include "foundation/containers/FiniteStack.h"
#include "foundation/languages/Parser.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/languages/TimeAutomaton.h"
#include "foundation/languages/TimeLexer.h"
#include "foundation/languages/TimeParser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

// "year-month-day hour:minute:second offset", all fields in decimal.
std::string Show(const DateRecord& d) {
    // Fields are written without padding, so the expected strings have "2024-1-15" and "10:30:0".
    return std::to_string(d.year) + "-" + std::to_string(static_cast<int>(d.month)) + "-" + std::to_string(d.day);
}
std::string Show(const TimeOfDay& t) {
    return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}
// The offset is in seconds, positive for zones ahead of UTC: +0100 shows as 3600.
std::string Show(TimeZone z) { return std::to_string(z.Offset()); }
std::string Show(const TimeObject& t) { return Show(t.date) + " " + Show(t.time) + " " + Show(t.zone); }
std::string Show(const ZonedTimeOfDay& t) { return Show(t.time) + " " + Show(t.zone); }

// Zone values are seconds. The military letters climb by an hour from a to m, leaving out j, so i
// is 9 hours and k is 10; n to y run from -1 to -12 hours, and z is 0.
TEST(TimeLexer, TheWordTableIsSortedAndComplete) {
    const TokenTable<TimeParsingAction>& words = TimeLexer::ReservedWords();
    EXPECT_TRUE(words.Sorted());
    EXPECT_EQ(words.GetLength(), 54u);
    struct Row {
        const char* word;
        TimeLanguage::PartOfSpeech part;
        int32_t value;
    } rows[] = {
        {"sun", TimeLanguage::WeekdayName, 0}, {"sat", TimeLanguage::WeekdayName, 6},
        {"jan", TimeLanguage::MonthName, 1},   {"dec", TimeLanguage::MonthName, 12},
        {"ut", TimeLanguage::NamedZone, 0},    {"pdt", TimeLanguage::NamedZone, -25200},
        {"a", TimeLanguage::MilitaryZone, 3600}, {"i", TimeLanguage::MilitaryZone, 32400},
        {"k", TimeLanguage::MilitaryZone, 36000}, {"m", TimeLanguage::MilitaryZone, 43200},
        {"n", TimeLanguage::MilitaryZone, -3600}, {"y", TimeLanguage::MilitaryZone, -43200},
        {"z", TimeLanguage::MilitaryZone, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        const TimeParsingAction* action = words.LookFor(ConstData(row.word));
        // LookFor returns null for a word not in the table; the ASSERT ends the test before the
        // pointer is used.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->part, row.part);
        EXPECT_EQ(action->value, row.value);
    }
    EXPECT_EQ(words.LookFor(ConstData("j")), nullptr);
    EXPECT_EQ(words.LookFor(ConstData("utc")), nullptr);
}

// A two-digit year counts from 1900, so 99 is 1999 and 05 is 1905, while three digits are taken as
// they are. Missing seconds read as 0. An offset is hours and minutes: -0530 is -(5 * 3600 + 30 *
// 60) = -19800.
TEST(TextToTime, ReadsDatesAndTimes) {
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"Mon, 15 Jan 2024 10:30:45 +0100", "2024-1-15 10:30:45 3600"},
        {"mon,15 JAN 2024 10:30 gmt", "2024-1-15 10:30:0 0"},
        {"15 Jan 99 10:30 EST", "1999-1-15 10:30:0 -18000"},
        {"15 Jan 05 10:30 EST", "1905-1-15 10:30:0 -18000"},
        {"15 Jan 999 10:30 EST", "999-1-15 10:30:0 -18000"},
        {"7 Jan 2024 23:59:59 -0530", "2024-1-7 23:59:59 -19800"},
        {"29 Feb 2024 00:00 PDT", "2024-2-29 0:0:0 -25200"},
        {"01 Dec 2024 10:00 +9959", "2024-12-1 10:0:0 359940"},  // hours have no limit below 100
        {"\t15\r\nJan 2024  10:30  UT ", "2024-1-15 10:30:0 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Show(TextToTime(ConstData(row.text))), row.expected);
    }
}

// The given zone stands in when the text names none; otherwise the time is converted to it, so
// 10:30:45 GMT becomes 11:30:45 at plus one hour.
TEST(TextToTime, TheGivenZone) {
    TimeZone plusOne(3600);
    EXPECT_EQ(Show(TextToTime(ConstData("15 Jan 2024 10:30:45"), plusOne)), "2024-1-15 10:30:45 3600");
    EXPECT_EQ(Show(TextToTime(ConstData("15 Jan 2024 10:30:45 GMT"), plusOne)), "2024-1-15 11:30:45 3600");
    // A military letter names no zone.
    EXPECT_EQ(Show(TextToTime(ConstData("15 Jan 2024 10:30:45 Z"), plusOne)), "2024-1-15 10:30:45 3600");
    // 23:30 at -0100 is half past midnight in the zone asked for, which carries the date over into
    // the next year.
    EXPECT_EQ(Show(TextToTime(ConstData("31 Dec 2024 23:30 -0100"), TimeZone(0))), "2025-1-1 0:30:0 0");
}

// E is named by the caller and F deduced. The trace gives the reader and the text, since the line
// of the EXPECT_THROW is the same for each text.
template <typename E, typename F>
void ExpectThrows(const char* name, F read, const char* const* texts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(std::string(name) + ": " + texts[i]);
        EXPECT_THROW(read(ConstData(texts[i])), E);
    }
}

// The lambda calls the reader with one argument, so a default second argument applies, which a
// plain function pointer would lose. The loop around the body makes the macro a single statement.
#define EXPECT_ALL_THROW(E, read, ...)                                                       \
    do {                                                                                     \
        const char* const texts[] = {__VA_ARGS__};                                           \
        ExpectThrows<E>(#read, [](ConstData t) { read(t); }, texts, sizeof texts / sizeof *texts); \
    } while (0)

TimeObject ReadTime(ConstData t) { return TextToTime(t); }
// With a zone given, a text without one gets past the zone check, so date and weekday errors can
// be tested on it.
TimeObject ReadTimeInZone(ConstData t) { return TextToTime(t, TimeZone(0)); }

TEST(TextToTime, Failures) {
    // These texts fail on form alone. In a full date the hour needs two digits, an offset four,
    // and a weekday a comma after it; "Tues", "June" and "UTC" are not in the word table.
    EXPECT_ALL_THROW(ParsingFailure, ReadTime, "15 Jan 2024 9:30 GMT", "15 Jan 2024 10:30 +100",
                     "15 Jan 2024 10:30 UTC", "15 Jan 2024 10:30 GMT +0100", "Tues, 15 Jan 2024 10:30 GMT",
                     "15 June 2024 10:30 GMT", "15 Jan 20245 10:30 GMT", "15 Jan 2024 10:30 j",
                     "15/Jan/2024 10:30 GMT", "Mon 15 Jan 2024 10:30 GMT", "15 Jan 2024", "", "GMT",
                     "+100", "15 Jan 2024 10:30:4 GMT", "15 Jan 2024 10:30 +01:00");
    // A zone's minutes stop at 59: "+0199" would be written back as "+0239".
    EXPECT_ALL_THROW(ParsingFailure, ReadTime, "01 Dec 2024 10:00 +0199", "01 Dec 2024 10:00 +9999",
                     "01 Dec 2024 10:00 -0060", "01 Dec 2024 10:00 +0060");
    EXPECT_ALL_THROW(ParsingFailure, TextToZonedTimeOfDay, "10:00 +0160", "10:00 -9960");
    // The form is right but the day does not exist: 2023 is no leap year, and neither is 1900, a
    // century not divisible by 400.
    EXPECT_ALL_THROW(NoSuchDate, ReadTime, "31 Feb 2024 10:00 GMT", "29 Feb 2023 10:00 GMT", "0 Jan 2024 10:00 GMT",
                     "32 Jan 2024 10:00 GMT", "29 Feb 1900 10:00 GMT");
    EXPECT_ALL_THROW(NoSuchTimeOfDay, ReadTime, "15 Jan 2024 24:00 GMT", "15 Jan 2024 10:60 GMT",
                     "15 Jan 2024 10:30:60 GMT");
    EXPECT_ALL_THROW(WrongDayOfWeek, ReadTime, "Tue, 15 Jan 2024 10:30:45 +0100", "Sun, 15 Jan 2024 10:30 GMT");
    // A military letter passes the grammar but gives no zone, so without a given zone it fails
    // like a text that names none.
    EXPECT_ALL_THROW(NoTimeZone, ReadTime, "15 Jan 2024 10:30:45", "15 Jan 2024 10:30:45 Z",
                     "15 Jan 2024 10:30:45 a");
    // The invalid date is found before the wrong weekday.
    EXPECT_ALL_THROW(NoSuchDate, ReadTimeInZone, "Mon, 31 Feb 2024 10:00");
    // 16 January 2024 exists but is a Tuesday, so here the weekday check is the one that fails.
    EXPECT_ALL_THROW(WrongDayOfWeek, ReadTimeInZone, "Mon, 16 Jan 2024 10:00");
}

TEST(TextToTime, MoreThanSixWaitingNumbersOverflowTheStack) {
    // Every one-digit numeral begins a production nested in the one before.
    EXPECT_THROW(TextToTime(ConstData("1 2 3 4 5 6")), ParsingFailure);
    // Six numbers still fit and fail as bad form; the seventh has no room. In the next case the
    // value of "Mon" takes the first place, so six numerals are enough.
    EXPECT_THROW(TextToTime(ConstData("1 2 3 4 5 6 7")), StackFull);
    // A word's value counts as a number too.
    EXPECT_THROW(TextToTime(ConstData("Mon, 1 2 3 4 5 6")), StackFull);
}

TEST(TextToDate, ReadsADateAlone) {
    EXPECT_EQ(Show(TextToDate(ConstData("Sun, 7 Jan 2024"))), "2024-1-7");
    EXPECT_EQ(Show(TextToDate(ConstData("29 feb 2000"))), "2000-2-29");
    EXPECT_EQ(Show(TextToDate(ConstData("1 Mar 24"))), "1924-3-1");
    // A date followed by a time is refused as a whole, not read up to the time.
    EXPECT_THROW(TextToDate(ConstData("7 Jan 2024 10:00")), ParsingFailure);
    EXPECT_THROW(TextToDate(ConstData("Mon, 7 Jan 2024")), WrongDayOfWeek);
    EXPECT_THROW(TextToDate(ConstData("Mon, 30 Feb 2024")), NoSuchDate);
}

// Unlike in a full date, the hour may have one digit here; the minute still needs two. "24:00" and
// "10:60" have a valid form and fail only on their values.
TEST(TextToTimeOfDay, ReadsATimeOfDay) {
    EXPECT_EQ(Show(TextToTimeOfDay(ConstData("9:30"))), "9:30:0");
    EXPECT_EQ(Show(TextToTimeOfDay(ConstData("9:30:05"))), "9:30:5");
    EXPECT_EQ(Show(TextToTimeOfDay(ConstData(" 23:59:59 "))), "23:59:59");
    EXPECT_THROW(TextToTimeOfDay(ConstData("9:5")), ParsingFailure);
    EXPECT_THROW(TextToTimeOfDay(ConstData("10:30 GMT")), ParsingFailure);
    EXPECT_THROW(TextToTimeOfDay(ConstData("24:00")), NoSuchTimeOfDay);
    EXPECT_THROW(TextToTimeOfDay(ConstData("10:60")), NoSuchTimeOfDay);
}

TEST(TextToZonedTimeOfDay, ReadsATimeOfDayWithAZone) {
    EXPECT_EQ(Show(TextToZonedTimeOfDay(ConstData("23:30 -0500"))), "23:30:0 -18000");
    // 23:30 at five hours behind is 28:30 in the zone asked for. There is no date to carry into,
    // so it wraps to 4:30.
    EXPECT_EQ(Show(TextToZonedTimeOfDay(ConstData("23:30 -0500"), TimeZone(0))), "4:30:0 0");
    EXPECT_EQ(Show(TextToZonedTimeOfDay(ConstData("9:30:15 EDT"))), "9:30:15 -14400");
    EXPECT_EQ(Show(TextToZonedTimeOfDay(ConstData("9:30"), TimeZone(-3600))), "9:30:0 -3600");
    EXPECT_THROW(TextToZonedTimeOfDay(ConstData("9:30 Z")), NoTimeZone);
    EXPECT_THROW(TextToZonedTimeOfDay(ConstData("9:30")), NoTimeZone);
    EXPECT_THROW(TextToZonedTimeOfDay(ConstData("9:30 UTC")), ParsingFailure);
    EXPECT_THROW(TextToZonedTimeOfDay(ConstData("25:30 GMT")), NoSuchTimeOfDay);
}

// The full reader's parse of a text pushed one byte at a time.
std::string ReadByteByByte(const std::string& text) {
    // Built from the far end, as each object is given the one it reports to: the lexer feeds the
    // parser, and the parser the automaton.
    TimeAutomaton automaton;
    TimeParser parser(automaton, TimeLanguage::TheGrammar());
    TimeLexer lexer(parser);
    lexer.Start();
    for (char c : text) lexer.Receive(ConstData(&c, 1u));
    // The last word or numeral is closed only here, so the automaton must not be read before this
    // call.
    lexer.ReceiveEnd();
    return Show(automaton.Date()) + " " + Show(automaton.Time()) + " " + Show(automaton.Zone());
}

// The forms this reader shares with Python's email.utils.parsedate_tz, on
// texts the oracle makes up.
TEST(TextToTime, AgreesWithPythonOnGeneratedMailDates) {
    const int cCount = 2000;
    testsupport::ProcessResult oracle =
        testsupport::RunPython("oracles/maildates.py", {std::to_string(cCount), "20240115"});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.output;
    std::istringstream lines(oracle.output);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        size_t bar = line.find('|');
        ASSERT_NE(bar, std::string::npos) << line;
        std::string text = line.substr(0, bar);
        std::istringstream fields(line.substr(bar + 1));
        long year, month, day, hour, minute, second, offset;
        // The seven fields after the bar are separated by white space, with the offset in seconds
        // last, as Show writes it.
        fields >> year >> month >> day >> hour >> minute >> second >> offset;
        SCOPED_TRACE(text);
        TimeObject t = TextToTime(ConstData(text));
        EXPECT_EQ(Show(t), std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) + " " +
                               std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) +
                               " " + std::to_string(offset));
        EXPECT_EQ(ReadByteByByte(text), Show(t));
        ++seen;
    }
    // The loop ends quietly when the lines run out, so a short output from the oracle shows only
    // in this count.
    EXPECT_EQ(seen, cCount);
}

}  // namespace
