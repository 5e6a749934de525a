/*
 * Checks the conversions between TimeInterval and XML duration texts, and between DateRecord and
 * XML dates. Written and Read turn both directions into plain strings, with a failure shown as its
 * message, so a table row can state a value or a refusal alike. Fixed tables pin the limits, then
 * a seeded random run compares the answers with those of a Python script.
 */
#include "formats/xml/XMLTimeTexts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/errors/ExceptionPL.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"
#include "support/XMLTestSupport.h"

namespace {

using testsupport::Str;
using testsupport::U8;

// Units are counted in microseconds. A day is 86,400,000,000 of them, which is past 32 bits, hence
// int64_t throughout.
constexpr int64_t cSecond = 1000000;
constexpr int64_t cMinute = 60 * cSecond;
constexpr int64_t cHour = 60 * cMinute;
constexpr int64_t cDay = 24 * cHour;

// This message is a prefix of the two below it, so failures have to be told apart by comparing
// whole strings.
const char cSyntax[] = "Could not convert XMLDuration to TimeInterval";
const char cOverflow[] = "Could not convert XMLDuration to TimeInterval due to integer overflow.";
const char cPrecision[] =
    "Could not convert XMLDuration to TimeInterval: cannot handle more than microsecond precision.";

// The conversion result is a temporary that lives until the return statement ends, so the string
// is built while Ref() is still valid.
std::string Written(int64_t microseconds) { return Str(TimeIntervalToXMLDuration(TimeInterval(microseconds)).Ref()); }

// "ok <value>" or the failure's message.
std::string Read(const std::string& text) {
    // An exception of another type is not caught here and fails the calling test.
    try {
        return "ok " + std::to_string(XMLDurationToTimeInterval(U8(text)).Microseconds());
    } catch (const ExceptionPL& error) {
        return error.what();
    }
}

TEST(XMLTimeTextsTest, WritesDurations) {
    // Parts that are zero are left out, except that a zero interval still needs "PT0S". A fraction
    // is written with six digits or not at all. INT64_MAX is 106751991 days plus 14454.775807
    // seconds, which gives 4H, no minutes and 54.775807S. INT64_MIN has a magnitude one larger,
    // which int64_t cannot hold as a positive number.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "PT0S"},
        {90 * cSecond, "PT1M30S"},
        {cSecond + cSecond / 2, "PT1.500000S"},
        {5, "PT0.000005S"},
        {-cSecond, "-PT1S"},
        {cDay + cSecond / 2, "P1DT0.500000S"},
        {cHour, "PT1H"},
        {2 * cDay, "P2D"},
        {cDay + cHour + 30 * cMinute, "P1DT1H30M"},
        {cMinute + 10, "PT1M0.000010S"},
        {INT64_MAX, "P106751991DT4H54.775807S"},
        {INT64_MIN, "-P106751991DT4H54.775808S"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Written(value), text);
    }
}

TEST(XMLTimeTextsTest, ReaderAcceptsAndRefuses) {
    // One number may reach 4294967295, and the sum must also fit the signed 64-bit interval:
    // 106751992 days is already too many. The last microsecond, .775808, is accepted with a minus
    // sign and refused without. Precision is judged by the count of fraction digits and not by
    // their value, so twenty zeros are refused too.
    const std::pair<const char*, std::string> cases[] = {
        {"PT0S", "ok 0"},
        {"P0D", "ok 0"},
        {"PT0H", "ok 0"},
        {"-PT0S", "ok 0"},
        {"PT1.5S", "ok 1500000"},
        {"PT0.05S", "ok 50000"},
        {"PT1.000001S", "ok 1000001"},
        {"-P1D", "ok -86400000000"},
        {"P1DT2H3M4.5S", "ok " + std::to_string(cDay + 2 * cHour + 3 * cMinute + 4 * cSecond + cSecond / 2)},
        {"PT4294967295S", "ok 4294967295000000"},
        {"PT1.1234567S", cPrecision},
        {"PT0.0000000000001S", cPrecision},  // more digits than a 32-bit power of ten holds
        {"PT0.00000000000000000000S", cPrecision},
        {"PT4294967296S", cOverflow},
        {"P99999999999D", cOverflow},
        {"P4294967295D", cOverflow},  // the total passes 64 bits
        {"P106751992D", cOverflow},
        {"P106751991DT4H54.775807S", "ok 9223372036854775807"},
        {"-P106751991DT4H54.775808S", "ok -9223372036854775808"},
        {"P106751991DT4H54.775808S", cOverflow},
        {"PT.5S", cSyntax},
        {"PT1.S", cSyntax},
        {"P1DT", cSyntax},
        {"PT", cSyntax},
        {"P", cSyntax},
        {"", cSyntax},
        {"P1M", cSyntax},
        {"P1Y", cSyntax},
        {"PT30M1H", cSyntax},
        {"PT1H1H", cSyntax},
        {"pt1h", cSyntax},
        {"P1T", cSyntax},
        {"P-1D", cSyntax},
        {"--P1D", cSyntax},
        {"PT1S2", cSyntax},
        {"PT1SS", cSyntax},
        {"P1D2", cSyntax},
        {"PT1.5.5S", cSyntax},
        {"PT1.5M", cSyntax},
        {"+PT1S", cSyntax},
        {" PT1S", cSyntax},
        {"PT1S ", cSyntax},
        {"1PT1S", cSyntax},
        {"PTH", cSyntax},
        {"PT1H2", cSyntax},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Read(text), expected);
    }
}

// The reader's class of failure, as the oracle names it.
std::string Classified(const std::string& text) {
    const std::string answer = Read(text);
    // Whole-string equality is needed because cSyntax also begins the other two messages. A
    // successful "ok" answer passes through unchanged.
    if (answer == cSyntax) return "syntax";
    if (answer == cOverflow) return "overflow";
    if (answer == cPrecision) return "precision";
    return answer;
}

TEST(XMLTimeTextsTest, AgreesWithTheOracle) {
    // The fixed seed repeats the same inputs on each run, so a disagreement can be reproduced.
    std::mt19937_64 random(111);
    std::string requests;
    std::vector<std::string> ours;
    // The cases give the full 64-bit range, spans within 500 days of zero, whole seconds, whole
    // hours that may carry into days, and values within a second of zero. The cast comes before
    // the subtraction because random() is unsigned and the result must be able to go negative.
    auto interval = [&]() -> int64_t {
        switch (random() % 5) {
            case 0: return static_cast<int64_t>(random());
            case 1: return static_cast<int64_t>(random() % (1000 * cDay)) - 500 * cDay;
            case 2: return static_cast<int64_t>(random() % 100) * cSecond;
            case 3: return static_cast<int64_t>(random() % 100) * cHour + static_cast<int64_t>(random() % 2) * cDay;
            default: return static_cast<int64_t>(random() % 2000000) - 1000000;
        }
    };
    for (int i = 0; i < 400; ++i) {
        const int64_t value = interval();
        requests += "write " + std::to_string(value) + "\n";
        const std::string text = Written(value);
        ours.push_back(text);
        // Every written text reads back to its interval.
        ASSERT_EQ(Read(text), "ok " + std::to_string(value)) << text;
    }
    // Texts near the grammar: parts in or out of order, numbers short and
    // long, fractions of any length, stray bytes.
    const char* pieces[] = {"-", "P", "T", "D", "H", "M", "S", ".", "1", "0", "42", "4294967295", "4294967296",
                            "000000000000", "1234567", "99999999999", "Y", " "};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // Zero to seven pieces; zero gives the empty text.
        const int count = static_cast<int>(random() % 8);
        for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
        // A space separates the request word from its text, so such texts are skipped before
        // either list grows, which keeps requests and answers in step.
        if (text.find(' ') != std::string::npos) continue;
        // The empty text is sent as a dash. A text that is itself one dash sends the same request,
        // so both must be classified alike.
        requests += "read " + (text.empty() ? std::string("-") : text) + "\n";
        ours.push_back(Classified(text));
    }
    testsupport::ExpectOracleAgrees("oracles/xml_duration.py", requests, ours);
}

TEST(XMLTimeTextsTest, Dates) {
    // The year is padded to four digits, as in 0987, but a longer year is written whole.
    EXPECT_EQ(Str(DateRecordToXMLDate(DateRecord{7, Month::March, 2009}).Ref()), "2009-03-07");
    EXPECT_EQ(Str(DateRecordToXMLDate(DateRecord{7, Month::March, 987}).Ref()), "0987-03-07");
    EXPECT_EQ(Str(DateRecordToXMLDate(DateRecord{31, Month::December, 12345}).Ref()), "12345-12-31");

    const DateRecord read = XMLDateToDateRecord(U8("2009-03-07"));
    EXPECT_EQ(read, (DateRecord{7, Month::March, 2009}));
    // The separators are not tested.
    EXPECT_EQ(XMLDateToDateRecord(U8("1999x12y31")), (DateRecord{31, Month::December, 1999}));
    // The parts have fixed widths, so a one-digit day is refused, as are absent parts and a letter
    // among the digits.
    EXPECT_THROW(XMLDateToDateRecord(U8("2009-03-7")), NotANumeral);
    EXPECT_THROW(XMLDateToDateRecord(U8("2009")), NotANumeral);
    EXPECT_THROW(XMLDateToDateRecord(U8("")), NotANumeral);
    EXPECT_THROW(XMLDateToDateRecord(U8("2009-0a-07")), NotANumeral);
}

}  // namespace
