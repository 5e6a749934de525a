/*
 * Tests the conversions between integers and ASCII digits, in decimal and hexadecimal, signed and
 * unsigned, at 32 and 64 bits. Makers return fixed-capacity strings, which are tested on their own
 * at the end. Readers come in several styles that differ in how they report bad text: by
 * exception, by fault code, by empty optional, by a default, or by 0. Tables of edge cases drive
 * the checks, with one row often feeding both widths so that their differences stand side by side.
 * A last comparison sends random values to a Python oracle and reads each maker's output back.
 */
#include "foundation/bytes/AsciiNumeral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/strings/USAsciiStringOfCapacity.h"
#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

// N is deduced, so strings of different capacities all become std::string and fit in one table
// column.
template <uint32_t N>
std::string Str(const USAsciiStringOfCapacity<N>& s) {
    return s.String();
}

const std::string cMax64 = "18446744073709551615";  // 2^64 - 1
// The smallest value that overflows 64 bits.
const std::string cTwoTo64 = "18446744073709551616";
// One more than the largest int64_t, yet exactly the magnitude of the smallest, so it is valid
// only after a minus sign.
const std::string cTwoTo63 = "9223372036854775808";

TEST(AsciiNumeral, ExceptionTextsAreTheClassNames) {
    EXPECT_STREQ(NotANumeral().what(), "NotANumeral");
    EXPECT_STREQ(NumeralTooLarge().what(), "NumeralTooLarge");
    EXPECT_STREQ(ConstDataCapacityExceeded().what(), "ConstDataCapacityExceeded");
    // Binding the temporary to a const reference keeps it alive to the end of the scope. Calling
    // what() through the base shows that the name comes from the derived class.
    const DebuggableException& base = NumeralTooLarge();
    EXPECT_STREQ(base.what(), "NumeralTooLarge");
}

// The second argument is a minimum, not a limit: 7 with 3 gives "007", while 12345 with 2 keeps
// all its digits. Zero has no digits of its own, so a minimum of 0 gives an empty string, and
// leaving the argument out acts like 1. The minus sign is not counted as a digit, so -5 with 3 is
// "-005", four characters. The smallest signed values are here because negating them in their own
// type would overflow.
TEST(AsciiNumeral, Makers) {
    struct Row {
        std::string made;
        std::string expected;
    } rows[] = {
        {Str(MakeAsciiDecimalNumeral(0, 0)), ""},
        {Str(MakeAsciiDecimalNumeral(0, 1)), "0"},
        {Str(MakeAsciiDecimalNumeral(0)), "0"},
        {Str(MakeAsciiDecimalNumeral(7, 3)), "007"},
        {Str(MakeAsciiDecimalNumeral(12345, 2)), "12345"},
        {Str(MakeAsciiDecimalNumeral(4294967295u, 10)), "4294967295"},
        {Str(MakeAsciiHexNumeral(255, 1)), "ff"},
        {Str(MakeAsciiHexNumeral(255, 4)), "00ff"},
        {Str(MakeAsciiHexNumeral(0xDEADBEEF, 8)), "deadbeef"},
        {Str(MakeAsciiHexNumeral(0, 0)), ""},
        {Str(MakeAsciiSignedDecimalNumeral(-5, 3)), "-005"},
        {Str(MakeAsciiSignedDecimalNumeral(5, 11)), "00000000005"},
        {Str(MakeAsciiSignedDecimalNumeral(std::numeric_limits<int32_t>::min(), 1)), "-2147483648"},
        {Str(MakeAsciiSignedDecimalNumeral(std::numeric_limits<int32_t>::min(), 10)), "-2147483648"},
        {Str(MakeAsciiSignedDecimalNumeral(0, 0)), ""},
        {Str(MakeAsciiDecimalNumeral64(std::numeric_limits<uint64_t>::max(), 1)), cMax64},
        {Str(MakeAsciiDecimalNumeral64(42, 20)), "00000000000000000042"},
        {Str(MakeAsciiHexNumeral64(std::numeric_limits<uint64_t>::max(), 1)), "ffffffffffffffff"},
        {Str(MakeAsciiHexNumeral64(0xA, 16)), "000000000000000a"},
        {Str(MakeAsciiSignedDecimalNumeral64(-5, 3)), "-005"},
        {Str(MakeAsciiSignedDecimalNumeral64(std::numeric_limits<int64_t>::min(), 1)), "-" + cTwoTo63},
        {Str(MakeAsciiSignedDecimalNumeral64(std::numeric_limits<int64_t>::max(), 1)), "9223372036854775807"},
        {Str(MakeAsciiSignedDecimalNumeral64(-1, 20)), "-00000000000000000001"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(row.made, row.expected);
    }
    // 19 digits and the sign.
    EXPECT_EQ(MakeAsciiSignedDecimalNumeral64(std::numeric_limits<int64_t>::min(), 1).Length(), 20u);
    EXPECT_STREQ(MakeAsciiHexNumeral(171, 1).CString(), "ab");
}

// Each minimum here makes the text one character or more too long for its type: 10 decimal or 8
// hexadecimal digits hold any 32-bit value, 20 or 16 any 64-bit one. The signed 32-bit string has
// 11 characters in all, so 11 digits fit for 5 but not for -5, which needs 12.
TEST(AsciiNumeral, MakersThrowWhenMinDigitsExceedsTheCapacity) {
    EXPECT_THROW(MakeAsciiDecimalNumeral(5, 11), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiHexNumeral(5, 9), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiSignedDecimalNumeral(-5, 11), ConstDataCapacityExceeded);  // 12 characters
    EXPECT_THROW(MakeAsciiSignedDecimalNumeral(5, 12), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiDecimalNumeral64(5, 21), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiHexNumeral64(5, 17), ConstDataCapacityExceeded);
    EXPECT_THROW(MakeAsciiSignedDecimalNumeral64(-5, 21), ConstDataCapacityExceeded);
    // The largest possible minimum, where 32-bit arithmetic such as adding 1 would wrap round to 0
    // and slip past a capacity test.
    EXPECT_THROW(MakeAsciiDecimalNumeral(5, 0xFFFFFFFF), ConstDataCapacityExceeded);
}

// What a reader gives: a value, or one of its two exceptions.
enum Outcome { cValue, cNotANumeral, cTooLarge };

// One text through the 32-bit and the 64-bit reader of a kind: what each gives.
template <typename T32, typename T64>
struct ReaderRow {
    std::string text;
    Outcome outcome32;
    // Compared only when the outcome beside it is cValue; in the other rows the 0 is a filler.
    T32 value32;
    Outcome outcome64;
    T64 value64;
};

// Runs one throwing reader on one text and expects either the value or the exact exception type.
// Callers name T explicitly, because it cannot be deduced from a plain function passed as a
// std::function.
template <typename T>
void CheckReader(const char* name, const std::function<T(ConstData)>& read, const std::string& text, Outcome outcome,
                 T expected = 0) {
    SCOPED_TRACE(std::string(name) + "(\"" + text + "\")");
    switch (outcome) {
        case cValue:
            EXPECT_EQ(read(ConstData(text)), expected);
            break;
        case cNotANumeral:
            EXPECT_THROW(read(ConstData(text)), NotANumeral);
            break;
        case cTooLarge:
            EXPECT_THROW(read(ConstData(text)), NumeralTooLarge);
            break;
    }
}

// The strict reader says what the throwing one throws, and keeps value on a fault.
template <typename T>
void CheckStrictReader(const std::string& text, uint64_t maximum, Outcome outcome, T expected) {
    SCOPED_TRACE("ReadStrictDecimal(\"" + text + "\", " + std::to_string(maximum) + ")");
    // Indexed by Outcome, so the order here must match that enum's; a new enumerator needs an
    // entry in the same place.
    const NumeralFault faults[] = {NumeralFault::cNone, NumeralFault::cNotANumeral, NumeralFault::cTooLarge};
    // A marker that must survive a fault. It works as long as no row expects 77 as its value.
    uint64_t value = 77;
    EXPECT_EQ(ReadStrictDecimal(ConstData(text), maximum, value), faults[outcome]);
    EXPECT_EQ(value, outcome == cValue ? uint64_t{expected} : 77u);
    std::optional<T> read;
    // The optional-returning readers take no maximum and use the limit of their own width. The
    // caller must therefore pass T's largest value as maximum, or the two halves of this check
    // would expect different outcomes.
    if constexpr (sizeof(T) == sizeof(uint32_t)) {
        read = ReadStrictDecimal32(ConstData(text));
    } else {
        read = ReadStrictDecimal64(ConstData(text));
    }
    // An empty optional turns into 77, so a fault and a value of 0 stay distinguishable.
    EXPECT_EQ(read.value_or(77), outcome == cValue ? expected : T{77});
}

// No sign, space, prefix or trailing byte is accepted, not even a NUL, which is why that row gives
// its length. Leading zeros never count towards overflow. For the order of the tests, take 2^64 -
// 1 followed by "a": no further digit can fit, so it is too large before the "a" is looked at.
// After only its first 19 digits, 1844674407370955161, one more digit could fit, so there the "a"
// is examined and the text is not a numeral.
TEST(AsciiNumeral, UnsignedDecimalReaders) {
    const ReaderRow<uint32_t, uint64_t> rows[] = {
        {"", cNotANumeral, 0, cNotANumeral, 0},
        {"12a", cNotANumeral, 0, cNotANumeral, 0},
        {" 12", cNotANumeral, 0, cNotANumeral, 0},
        {"12 ", cNotANumeral, 0, cNotANumeral, 0},
        {"+1", cNotANumeral, 0, cNotANumeral, 0},
        {"-1", cNotANumeral, 0, cNotANumeral, 0},
        {"0x10", cNotANumeral, 0, cNotANumeral, 0},
        {"0", cValue, 0, cValue, 0},
        {"000123", cValue, 123, cValue, 123},
        {"4294967295", cValue, 4294967295u, cValue, 4294967295u},
        {"4294967296", cTooLarge, 0, cValue, 4294967296u},
        {cMax64, cTooLarge, 0, cValue, std::numeric_limits<uint64_t>::max()},
        {cTwoTo64, cTooLarge, 0, cTooLarge, 0},
        // The overflow test of a position comes before its digit test.
        {cMax64 + "a", cTooLarge, 0, cTooLarge, 0},
        {cMax64.substr(0, 19) + "a", cNotANumeral, 0, cNotANumeral, 0},
        {"00000000000000000000000000000" + cMax64, cTooLarge, 0, cValue, std::numeric_limits<uint64_t>::max()},
        {"0000000000000000000000", cValue, 0, cValue, 0},
        {"12\n", cNotANumeral, 0, cNotANumeral, 0},
        {std::string("1\0", 2), cNotANumeral, 0, cNotANumeral, 0},
        // Past 32 bits but within 64, the digit test still decides.
        {"4294967296x", cNotANumeral, 0, cNotANumeral, 0},
    };
    // Each text goes through the throwing and the strict reader at both widths, which holds the
    // two styles to the same verdict.
    for (const auto& row : rows) {
        CheckReader<uint32_t>("ReadAsciiDecimalNumeral", ReadAsciiDecimalNumeral, row.text, row.outcome32, row.value32);
        CheckReader<uint64_t>("ReadAsciiDecimalNumeral64", ReadAsciiDecimalNumeral64, row.text, row.outcome64,
                              row.value64);
        CheckStrictReader<uint32_t>(row.text, std::numeric_limits<uint32_t>::max(), row.outcome32, row.value32);
        CheckStrictReader<uint64_t>(row.text, std::numeric_limits<uint64_t>::max(), row.outcome64, row.value64);
    }
}

// The maximum need not be the limit of a type, and it is inclusive. It is applied after the whole
// text has been read: "1x" with maximum 0 is not a numeral, although its 1 is already over.
TEST(AsciiNumeral, StrictReaderHonoursAnyMaximum) {
    struct Row {
        std::string text;
        uint64_t maximum;
        NumeralFault fault;
    };
    const Row rows[] = {
        {"2147483647", 2147483647u, NumeralFault::cNone},
        {"2147483648", 2147483647u, NumeralFault::cTooLarge},
        {"0", 0, NumeralFault::cNone},
        {"1", 0, NumeralFault::cTooLarge},
        {"1x", 0, NumeralFault::cNotANumeral},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text + " <= " + std::to_string(row.maximum));
        uint64_t value = 0;
        EXPECT_EQ(ReadStrictDecimal(ConstData(row.text), row.maximum, value), row.fault);
    }
}

// Both letter cases are read, but a 0x prefix is not, since x is no digit. Sixteen digits fill 64
// bits, so a seventeenth position is too large whatever stands there, while a z in the sixteenth
// is still seen as a bad digit.
TEST(AsciiNumeral, HexadecimalReaders) {
    const ReaderRow<uint32_t, uint64_t> rows[] = {
        {"FF", cValue, 255, cValue, 255},
        {"ff", cValue, 255, cValue, 255},
        {"aBcD", cValue, 0xabcd, cValue, 0xabcd},
        {"0x10", cNotANumeral, 0, cNotANumeral, 0},
        {"", cNotANumeral, 0, cNotANumeral, 0},
        {"g", cNotANumeral, 0, cNotANumeral, 0},
        {"ffffffff", cValue, 0xffffffff, cValue, 0xffffffff},
        {"100000000", cTooLarge, 0, cValue, 0x100000000},
        {"ffffffffffffffff", cTooLarge, 0, cValue, std::numeric_limits<uint64_t>::max()},
        {"10000000000000000", cTooLarge, 0, cTooLarge, 0},
        {"ffffffffffffffffz", cTooLarge, 0, cTooLarge, 0},
        {"fffffffffffffffz", cNotANumeral, 0, cNotANumeral, 0},  // the 32-bit reader reads 64 bits first
    };
    for (const auto& row : rows) {
        CheckReader<uint32_t>("ReadAsciiHexNumeral", ReadAsciiHexNumeral, row.text, row.outcome32, row.value32);
        CheckReader<uint64_t>("ReadAsciiHexNumeral64", ReadAsciiHexNumeral64, row.text, row.outcome64, row.value64);
    }
}

// One optional sign is allowed, and at least one digit must follow it. The range is lopsided: 2^63
// is accepted with a minus and too large without one or with a plus, and the same holds for 2^31
// at 32 bits.
TEST(AsciiNumeral, SignedDecimalReaders) {
    const int64_t min64 = std::numeric_limits<int64_t>::min();
    const ReaderRow<int32_t, int64_t> rows[] = {
        {"-" + cTwoTo63, cTooLarge, 0, cValue, min64},
        {cTwoTo63, cTooLarge, 0, cTooLarge, 0},
        {"+" + cTwoTo63, cTooLarge, 0, cTooLarge, 0},
        {"-9223372036854775809", cTooLarge, 0, cTooLarge, 0},
        {"9223372036854775807", cTooLarge, 0, cValue, std::numeric_limits<int64_t>::max()},
        {"-", cNotANumeral, 0, cNotANumeral, 0},
        {"+", cNotANumeral, 0, cNotANumeral, 0},
        {"", cNotANumeral, 0, cNotANumeral, 0},
        {"+7", cValue, 7, cValue, 7},
        {"-0", cValue, 0, cValue, 0},
        {"-12", cValue, -12, cValue, -12},
        {"--1", cNotANumeral, 0, cNotANumeral, 0},
        {"+-1", cNotANumeral, 0, cNotANumeral, 0},
        {"1-", cNotANumeral, 0, cNotANumeral, 0},
        {"-2147483648", cValue, std::numeric_limits<int32_t>::min(), cValue, -2147483648LL},
        {"-2147483649", cTooLarge, 0, cValue, -2147483649LL},
        {"2147483647", cValue, 2147483647, cValue, 2147483647},
        {"2147483648", cTooLarge, 0, cValue, 2147483648LL},
        {"-" + cTwoTo64, cTooLarge, 0, cTooLarge, 0},
    };
    for (const auto& row : rows) {
        CheckReader<int32_t>("ReadAsciiSignedDecimalNumeral", ReadAsciiSignedDecimalNumeral, row.text, row.outcome32,
                             row.value32);
        CheckReader<int64_t>("ReadAsciiSignedDecimalNumeral64", ReadAsciiSignedDecimalNumeral64, row.text,
                             row.outcome64, row.value64);
    }
}

// The default stands in for both kinds of failure, bad text and overflow, so a caller cannot tell
// them apart. Each reader gets a different default, so a mixed-up result would show.
TEST(AsciiNumeral, ReadersWithDefaultNeverThrow) {
    for (const char* bad : {"", "abc", "4294967296x", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ReadAsciiDecimalNumeral32WithDefault(bad, 17u), 17u);
        EXPECT_EQ(ReadAsciiDecimalNumeral64WithDefault(bad, 18u), 18u);
        EXPECT_EQ(ReadAsciiSignedDecimalNumeral32WithDefault(bad, -19), -19);
        EXPECT_EQ(ReadAsciiSignedDecimalNumeral64WithDefault(bad, -20), -20);
    }
    // The same text is out of range at 32 bits and a plain value at 64, so only the narrow reader
    // falls back.
    EXPECT_EQ(ReadAsciiDecimalNumeral32WithDefault("4294967296", 1u), 1u);
    EXPECT_EQ(ReadAsciiDecimalNumeral64WithDefault("4294967296", 1u), 4294967296u);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral32WithDefault("-2147483649", 1), 1);
    EXPECT_EQ(ReadAsciiSignedDecimalNumeral64WithDefault("-2147483649", 1), -2147483649LL);
    EXPECT_EQ(ReadAsciiDecimalNumeral32WithDefault("42", 1u), 42u);
}

// Skips to the first digit and stops after that run, so the minus of "-15" is lost and the 7 in
// "abc 42 def 7" is never reached. A run that is too large gives 0, as do text without digits,
// empty text and a null pointer; 0 therefore does not prove that a zero was read.
TEST(AsciiNumeral, StringEatingReadsTheFirstDigitRun) {
    struct Row {
        const char* text;
        uint32_t value32;
        uint64_t value64;
    } rows[] = {
        {"abc 42 def 7", 42, 42},
        {"-15", 15, 15},
        {"99999999999", 0, 99999999999u},
        {"4294967295 and more", 4294967295u, 4294967295u},
        {"x4294967296", 0, 4294967296u},
        {"no digits", 0, 0},
        {"", 0, 0},
        {"007", 7, 7},
        {"v18446744073709551616", 0, 0},
        {nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "null");
        EXPECT_EQ(StringEatingReadNumeral(row.text), row.value32);
        EXPECT_EQ(StringEatingReadNumeral64(row.text), row.value64);
    }
}

// Random values of every width: the makers against Python, and each reader
// reading back what its maker made.
TEST(AsciiNumeral, MakersAgreeWithPythonAndReadersReadThemBack) {
    // The fixed seed makes every run test the same values, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<uint64_t> values = {0, 1, 9, 10, 15, 16, 4294967295u, 4294967296u, std::numeric_limits<uint64_t>::max(),
                                    uint64_t{1} << 63};
    // Shifting by 0 to 63 bits spreads the values over all widths; unshifted, nearly all would
    // have 19 or 20 digits.
    for (int i = 0; i < 200; ++i) values.push_back(random() >> (random() % 64));
    std::ostringstream requests;
    std::vector<std::string> ours;
    for (uint64_t v : values) {
        // Keeps the low 32 bits, so 4294967296 becomes 0 here and 4294967295 becomes -1 as s32.
        // The 64-bit cast likewise turns 2^63 into the smallest int64_t.
        uint32_t v32 = static_cast<uint32_t>(v);
        int32_t s32 = static_cast<int32_t>(v32);
        int64_t s64 = static_cast<int64_t>(v);
        // 1 to 5 digits at least (the oracle writes 0 as one digit, never empty)
        uint32_t pad1 = 1 + static_cast<uint32_t>(v % 5);
        // One request per line: value, base, minimum digits. The six lines must stay in the order
        // of the six push_back calls below, because answers are matched to ours by position.
        requests << "digits " << v32 << " 10 " << pad1 << "\n"
                 << "digits " << v32 << " 16 " << pad1 << "\n"
                 << "digits " << s32 << " 10 " << pad1 << "\n"
                 << "digits " << v << " 10 " << pad1 << "\n"
                 << "digits " << v << " 16 " << pad1 << "\n"
                 << "digits " << s64 << " 10 " << pad1 << "\n";
        ours.push_back(Str(MakeAsciiDecimalNumeral(v32, pad1)));
        ours.push_back(Str(MakeAsciiHexNumeral(v32, pad1)));
        ours.push_back(Str(MakeAsciiSignedDecimalNumeral(s32, pad1)));
        ours.push_back(Str(MakeAsciiDecimalNumeral64(v, pad1)));
        ours.push_back(Str(MakeAsciiHexNumeral64(v, pad1)));
        ours.push_back(Str(MakeAsciiSignedDecimalNumeral64(s64, pad1)));

        SCOPED_TRACE(v);
        // The maker's string is a temporary that lives until the end of the full expression, so
        // the reader can work on it directly. The padding zeros must not change the value read.
        EXPECT_EQ(ReadAsciiDecimalNumeral(MakeAsciiDecimalNumeral(v32, pad1)), v32);
        EXPECT_EQ(ReadAsciiHexNumeral(MakeAsciiHexNumeral(v32, pad1)), v32);
        EXPECT_EQ(ReadAsciiSignedDecimalNumeral(MakeAsciiSignedDecimalNumeral(s32, pad1)), s32);
        EXPECT_EQ(ReadAsciiDecimalNumeral64(MakeAsciiDecimalNumeral64(v, pad1)), v);
        EXPECT_EQ(ReadAsciiHexNumeral64(MakeAsciiHexNumeral64(v, pad1)), v);
        EXPECT_EQ(ReadAsciiSignedDecimalNumeral64(MakeAsciiSignedDecimalNumeral64(s64, pad1)), s64);
    }
    // One call after the loop covers all 210 values, 1260 requests.
    testsupport::ExpectOracleAgrees("oracles/numerals.py", requests.str(), ours);
}

// The capacity counts characters only: four fit, and CString still ends in a NUL. A fifth throws
// instead of being cut off.
TEST(USAsciiStringOfCapacity, HoldsAtMostItsCapacity) {
    USAsciiStringOfCapacity<4> empty;
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_STREQ(empty.CString(), "");

    USAsciiStringOfCapacity<4> full(ConstData("abcd"));
    EXPECT_EQ(full.Length(), 4u);
    EXPECT_STREQ(full.CString(), "abcd");
    EXPECT_EQ(full.Text(), ConstData("abcd"));
    EXPECT_THROW(USAsciiStringOfCapacity<4>(ConstData("abcde")), ConstDataCapacityExceeded);

    // Assigning to full afterwards shows that the copy has bytes of its own.
    USAsciiStringOfCapacity<4> copy = full;
    full = USAsciiStringOfCapacity<4>(ConstData("z"));
    EXPECT_STREQ(copy.CString(), "abcd");
    EXPECT_STREQ(full.CString(), "z");
    // The conversion to ConstData points into the string's own storage, so such a view must not
    // outlive the string.
    EXPECT_EQ(static_cast<ConstData>(copy).Start(), reinterpret_cast<const byte*>(copy.CString()));
}

// The sum of the pieces is what has to fit: 4 and 3 characters each fit in 6, but together they
// throw. Empty pieces add nothing, and a join of only empty pieces is an empty string.
TEST(USAsciiStringOfCapacity, BuiltFromSeveralPieces) {
    USAsciiStringOfCapacity<6> joined(ConstData("ab") + ConstData("") + ConstData("cd") + ConstData("ef"));
    EXPECT_STREQ(joined.CString(), "abcdef");
    EXPECT_EQ(joined.Length(), 6u);
    EXPECT_THROW(USAsciiStringOfCapacity<6>(ConstData("abcd") + ConstData("efg")), ConstDataCapacityExceeded);
    USAsciiStringOfCapacity<6> none(ConstData() + ConstData());
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_STREQ(none.CString(), "");
}

}  // namespace
