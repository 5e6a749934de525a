/*
 * Checks both directions between integers and text: Numeral turns an integer into digits in a
 * chosen base, and the parsing functions turn digits back into 64-bit values. Tables cover the
 * edges, such as least values, padding, overflow and empty text, while a larger run sends the same
 * values to a Python script and compares the answers. The three parsers treat bad input
 * differently, which is why each has a table of its own: one answers zero, one reports failure
 * through its result, and one stops at the first non-digit and wraps on overflow.
 */
#include "foundation/bytes/Numeral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

std::string Text(const Numeral& n) { return MakeString(n.Text()); }

// The least value of a signed type has a magnitude the type itself cannot hold, such as 128 for
// signed char, so negating it in its own type would go wrong. PadTo counts digits without the
// sign, so -5 padded to 3 is "-005", and it never shortens: 12345 padded to 3 stays whole. The
// least 64-bit value in base 2 is the longest unpadded text, a sign and 64 digits.
TEST(Numeral, EdgeCases) {
    struct Row {
        Numeral numeral;
        std::string expected;
    } rows[] = {
        {Numeral(static_cast<signed char>(-128)), "-128"},
        {Numeral(std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {Numeral(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Numeral(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {Numeral(std::numeric_limits<short>::min()), "-32768"},
        {Numeral(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
        {Numeral(std::numeric_limits<uint32_t>::max()), "4294967295"},
        {Numeral(static_cast<unsigned char>(255)), "255"},
        {Numeral(static_cast<unsigned short>(65535)), "65535"},
        {Numeral(255, 16), "ff"},
        {Numeral(-255, 16), "-ff"},
        {Numeral(35, 36), "z"},
        {Numeral(36, 36), "10"},
        {Numeral(5, 2).PadTo(8), "00000101"},
        {Numeral(-5).PadTo(3), "-005"},
        {Numeral(12345).PadTo(3), "12345"},
        {Numeral(0).PadTo(0), "0"},
        {Numeral(std::numeric_limits<uint64_t>::max(), 2), std::string(64, '1')},
        {Numeral(std::numeric_limits<int64_t>::min(), 2), "-1" + std::string(63, '0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(Text(row.numeral), row.expected);
    }
}

// Zero needs care because a loop that divides until nothing is left would produce no digit at all.
TEST(Numeral, ZeroIsOneDigitInEveryBase) {
    for (uint32_t base = 2; base <= 36; ++base) {
        SCOPED_TRACE(base);
        EXPECT_EQ(Text(Numeral(0, base)), "0");
        EXPECT_EQ(Text(Numeral(static_cast<signed char>(0), base)), "0");
    }
}

// Padding is capped at 64 digits, the most a 64-bit value needs, which it reaches in base 2. A
// request for 1000 is cut to that silently.
TEST(Numeral, PaddingStopsAtSixtyFourDigits) {
    Numeral n(7);
    n.PadTo(1000);
    EXPECT_EQ(n.DigitCount(), 64u);
    EXPECT_EQ(Text(n), std::string(63, '0') + "7");
    Numeral negative(-7);
    negative.PadTo(64);
    EXPECT_EQ(Text(negative), "-" + std::string(63, '0') + "7");
    // The sign comes on top of the 64 digits, so the length byte must be able to say 65.
    EXPECT_EQ(negative.LengthPrefixed()[0], 65);
}

// The digits 0-9 and a-z end at base 36. Base 0 cannot be divided by, and dividing by 1 would
// never shrink the value, so the constructor has to refuse them before converting.
TEST(Numeral, BaseOutsideTwoToThirtySixThrows) {
    for (uint32_t base : {0u, 1u, 37u, 1000u}) {
        SCOPED_TRACE(base);
        EXPECT_THROW(Numeral(5, base), NumeralBaseOutOfRange);
    }
    EXPECT_STREQ(NumeralBaseOutOfRange().what(), "NumeralBaseOutOfRange");
}

TEST(Numeral, DigitAndSign) {
    EXPECT_EQ(Numeral::Digit(0), '0');
    EXPECT_EQ(Numeral::Digit(9), '9');
    EXPECT_EQ(Numeral::Digit(10), 'a');
    EXPECT_EQ(Numeral::Digit(35), 'z');
    EXPECT_EQ(Numeral(-1).Sign(), '-');
    EXPECT_TRUE(Numeral(-1).IsNegative());
    // Zero counts as positive. The plus sign is reported here but does not appear in the text.
    EXPECT_EQ(Numeral(0).Sign(), '+');
    EXPECT_FALSE(Numeral(0).IsNegative());
    EXPECT_EQ(Numeral(1u).Sign(), '+');
}

// The first byte holds the number of characters after it, sign included: -7 padded to 4 digits
// gives 5, then "-0007".
TEST(Numeral, LengthPrefixedFormCountsTheSign) {
    struct Row {
        Numeral numeral;
        const char* text;
    } rows[] = {{Numeral(0), "0"}, {Numeral(-42), "-42"}, {Numeral(-7).PadTo(4), "-0007"}, {Numeral(255, 16), "ff"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const unsigned char* prefixed = row.numeral;
        ASSERT_EQ(prefixed[0], std::string(row.text).size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(prefixed + 1), prefixed[0]), row.text);
        ConstData text = row.numeral;
        // Both conversions look at the same bytes, the text starting just after the length, so
        // neither makes a copy.
        EXPECT_EQ(text.Start(), prefixed + 1);
    }
}

TEST(Numeral, CopiesOwnTheirDigits) {
    Numeral original(-123);
    Numeral copy(original);
    Numeral assigned(0);
    assigned = original;
    // Changes the source after copying, so that a copy still pointing at its digits would show
    // "00009" instead of "-123".
    original = Numeral(9);
    original.PadTo(5);
    EXPECT_EQ(Text(copy), "-123");
    EXPECT_EQ(Text(assigned), "-123");
    EXPECT_EQ(Text(original), "00009");
    // The digits must lie within the object's own bytes. A text span taken from a Numeral is
    // therefore good only as long as that Numeral lives.
    const unsigned char* area = reinterpret_cast<const unsigned char*>(&copy);
    EXPECT_GE(copy.Text().Start(), area);
    EXPECT_LT(copy.Text().Start(), area + sizeof(copy));
}

// Every integer type chooses its own constructor: no ambiguity, and the
// least value of each comes out right.
TEST(Numeral, EveryIntegerTypeHasItsConstructor) {
    EXPECT_EQ(Text(Numeral(std::numeric_limits<signed char>::min())), "-128");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<unsigned char>::max())), "255");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<short>::min())), "-32768");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<unsigned short>::max())), "65535");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<int>::min())), "-2147483648");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<unsigned int>::max())), "4294967295");
    // The expected texts here and on the next line take long to be 64 bits wide; where it has 32
    // bits, they would not match.
    EXPECT_EQ(Text(Numeral(std::numeric_limits<long>::min())), "-9223372036854775808");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<unsigned long>::max())), "18446744073709551615");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<long long>::min())), "-9223372036854775808");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<unsigned long long>::max())), "18446744073709551615");
    EXPECT_EQ(Text(Numeral(std::numeric_limits<int64_t>::max())), "9223372036854775807");
    EXPECT_EQ(Text(Numeral(static_cast<size_t>(4096))), "4096");
    EXPECT_EQ(Text(Numeral('A')), "65");  // a char is a small integer
}

// Values of every width in every base, against Python's integers.
TEST(Numeral, AgreesWithPythonInEveryBase) {
    // The fixed seed gives the same values on each run, so a disagreement can be reproduced.
    std::mt19937_64 random(20240601);
    std::vector<int64_t> signedValues = {0,
                                         1,
                                         -1,
                                         std::numeric_limits<int64_t>::min(),
                                         std::numeric_limits<int64_t>::max(),
                                         std::numeric_limits<int32_t>::min(),
                                         -129,
                                         127};
    std::vector<uint64_t> unsignedValues = {std::numeric_limits<uint64_t>::max(), uint64_t{1} << 63,
                                            std::numeric_limits<uint32_t>::max()};
    for (int i = 0; i < 40; ++i) {
        uint64_t r = random();
        // Picks the number of bits first, so short values turn up as often as long ones; plain
        // 64-bit random numbers would nearly all be close to full length.
        unsigned width = 1 + static_cast<unsigned>(random() % 64);
        // Keeps the low width bits: for width 3 the mask is 8 - 1 = 7. Width 64 is handled apart
        // because shifting a 64-bit value by 64 is undefined.
        uint64_t v = width == 64 ? r : r & ((uint64_t{1} << width) - 1);
        unsignedValues.push_back(v);
        // The right shift keeps the sign, so this yields negative as well as positive values of
        // varied length.
        signedValues.push_back(static_cast<int64_t>(r) >> (random() % 64));
    }
    // Requests and results are matched by position, so each request line must be followed by
    // exactly one entry in ours. With 48 signed and 43 unsigned values in 35 bases that makes 3185
    // pairs, handed over in a single call.
    std::ostringstream requests;
    std::vector<std::string> ours;
    for (uint32_t base = 2; base <= 36; ++base) {
        // Pads only in bases 7, 14, 21, 28 and 35, to as many digits as the base; elsewhere 0
        // leaves the number as it is.
        uint32_t pad = base % 7 == 0 ? base : 0;
        for (int64_t v : signedValues) {
            requests << "digits " << v << " " << base << " " << pad << "\n";
            ours.push_back(Text(Numeral(v, base).PadTo(pad)));
        }
        for (uint64_t v : unsignedValues) {
            requests << "digits " << v << " " << base << " " << pad << "\n";
            ours.push_back(Text(Numeral(v, base).PadTo(pad)));
        }
    }
    testsupport::ExpectOracleAgrees("oracles/numerals.py", requests.str(), ours);
}

// Only the space character is skipped; a tab, sign or letter makes the whole result 0, as does
// overflow, so a caller cannot tell failure from a real zero. Counting digits would not detect
// overflow: the greatest value and 99999999999999999999 both have 20, and leading zeros may make a
// valid number longer still.
TEST(ConstDataToUint64, SpacesAreSkippedAnythingElseGivesZero) {
    struct Row {
        const char* text;
        uint64_t expected;
    } rows[] = {
        {" 1 2 ", 12},
        {"12a", 0},
        {"a12", 0},
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"000123", 123},
        {"1\t2", 0},
        {"-1", 0},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"1844 6744 0737 0955 1615", std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", 0},
        {"99999999999999999999", 0},
        {"184467440737095516150", 0},
        {"00000000000000000000000018446744073709551615", std::numeric_limits<uint64_t>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(ConstDataToUint64(ConstData(row.text)), row.expected);
    }
}

TEST(ConstDataToUint64, StrictFormLeavesOutAloneOnFailure) {
    // No row parses to this value, so any write to the output on failure becomes visible.
    constexpr uint64_t cUntouched = 777;
    struct Row {
        const char* text;
        bool ok;
        uint64_t out;
    } rows[] = {
        {"123", true, 123},
        {"0", true, 0},
        {"", false, 0},  // the empty text writes 0
        {"1 2", false, cUntouched},
        {" 12", false, cUntouched},
        {"12a", false, cUntouched},
        {"18446744073709551615", true, std::numeric_limits<uint64_t>::max()},
        {"18446744073709551616", false, cUntouched},
        {"99999999999999999999", false, cUntouched},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        uint64_t out = cUntouched;
        EXPECT_EQ(ConstDataToUint64(ConstData(row.text), out), row.ok);
        EXPECT_EQ(out, row.out);
        // unsigned long long and uint64_t may be distinct types of the same width, and a reference
        // to one does not bind to the other, so this form is called separately.
        unsigned long long longLongOut = cUntouched;
        EXPECT_EQ(ConstDataToUint64(ConstData(row.text), longLongOut), row.ok);
        EXPECT_EQ(longLongOut, row.out);
    }
}

// Exactly two underscores must be followed directly by a digit, so "___1" gives 0. Reading stops
// at the first non-digit and keeps what it has: "__12x" is 12, where the parsers above would
// reject the text. Overflow is not detected either, and 2^64 + 1 comes out as 1.
TEST(ReservedNameToUint64, DigitsAfterTwoUnderscores) {
    struct Row {
        const char* text;
        uint64_t expected;
    } rows[] = {
        {"__12x", 12},
        {"__12", 12},
        {"__5", 5},
        {"__007", 7},
        {"__", 0},
        {"_", 0},
        {"", 0},
        {"_12", 0},
        {"x_12", 0},
        {"__x1", 0},
        {"___1", 0},
        {"__18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"__18446744073709551616", 0},  // wraps: 2^64 is 0 in 64 bits
        {"__18446744073709551617", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ReservedNameToUint64(ConstData(row.text)), row.expected);
    }
}

}  // namespace
