/*
 * Holds a set of byte values, stored as bits in 32-bit words, against expectations worked out
 * another way: hand-made words, predicates over the byte value and the C library's classification.
 * The small tests fix the layout and the edge cases of building a set. The algebra and named-class
 * tests use tables whose rows pair a finished set with a membership predicate, and a loop puts
 * each of the 256 values to both. A new operation or class therefore needs only a new row.
 */
#include "foundation/bytes/ByteSet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "foundation/bytes/Ascii.h"

namespace {

ConstData Bytes(const std::string& s) { return ConstData(s); }

// Byte b is bit b % 32 of word b / 32. For 'A', which is 65, that is word 2, bit 1, so the word
// reads 0x2; 31 and 32 lie on either side of a word boundary.
TEST(ByteSet, ByteIsBitOfItsWord) {
    struct Row {
        byte b;
        uint32_t word;
        uint32_t bits;
    } rows[] = {{0, 0, 0x1}, {31, 0, 0x80000000}, {32, 1, 0x1}, {33, 1, 0x2}, {'A', 2, 0x2}, {255, 7, 0x80000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.b));
        ByteSet set;
        set.Add(row.b);
        for (uint32_t w = 0; w < ByteSet::cWordCount; ++w) EXPECT_EQ(set.Word(w), w == row.word ? row.bits : 0u);
        EXPECT_TRUE(set.Contains(row.b));
        EXPECT_TRUE(set[row.b]);
        EXPECT_EQ(set.Count(), 1u);
        set.Remove(row.b);
        EXPECT_EQ(set, ByteSet::None());
    }
}

TEST(ByteSet, BuiltFromBytesAndRanges) {
    // The explicit length 3 is needed because the text starts with a zero byte, where a plain C
    // string would end.
    ByteSet fromText(Bytes(std::string("\0a\xff", 3)));
    EXPECT_EQ(fromText.Count(), 3u);
    EXPECT_TRUE(fromText.Contains(0));
    EXPECT_TRUE(fromText.Contains('a'));
    EXPECT_TRUE(fromText.Contains(255));
    EXPECT_EQ(ByteSet::Range(0, 255), ByteSet::All());
    // A range whose first byte is above its last is empty; it neither wraps around nor swaps its
    // ends.
    EXPECT_EQ(ByteSet::Range(9, 8), ByteSet::None());
    EXPECT_EQ(ByteSet::Range('a', 'a').Count(), 1u);
    EXPECT_EQ(ByteSet::All().Count(), 256u);
    EXPECT_EQ(ByteSet::None().Count(), 0u);
}

TEST(ByteSet, ContainsAll) {
    const ByteSet& letters = Ascii::Alphabetic();
    // An empty span has no byte that could be missing, so it is contained in any set, even the
    // empty one on the next line.
    EXPECT_TRUE(letters.ContainsAll(ConstData()));
    EXPECT_TRUE(ByteSet::None().ContainsAll(ConstData("")));
    EXPECT_TRUE(letters.ContainsAll("abcXYZ"));
    EXPECT_FALSE(letters.ContainsAll("abc1"));
    EXPECT_TRUE(ByteSet::All().ContainsAll(Bytes(std::string("\0\x80\xff", 3))));
}

TEST(ByteSet, WholeSetOperationsInPlace) {
    ByteSet set = ByteSet::Range('a', 'z');
    // Flips membership in the object itself: the 26 letters go out and the other 230 bytes come
    // in.
    set.ChangeAll();
    EXPECT_EQ(set.Count(), 256u - 26u);
    EXPECT_FALSE(set.Contains('m'));
    EXPECT_TRUE(set.Contains('A'));
    EXPECT_EQ(set.AddAll(), ByteSet::All());
    EXPECT_EQ(set.RemoveAll(), ByteSet::None());
}

// The ranges overlap in 50..100 and each also has bytes of its own, so union, intersection and the
// two differences come out different. Complement reads backwards compared with minus:
// a.Complement(b) is b - a, that is 101..200.
TEST(ByteSet, SetAlgebra) {
    const ByteSet a = ByteSet::Range(0, 100);
    const ByteSet b = ByteSet::Range(50, 200);
    struct Row {
        const char* name;
        ByteSet result;
        std::function<bool(uint32_t)> member;
    } rows[] = {
        {"a & b", a & b, [](uint32_t x) { return x >= 50 && x <= 100; }},
        {"a | b", a | b, [](uint32_t x) { return x <= 200; }},
        {"a ^ b", a ^ b, [](uint32_t x) { return x < 50 || (x > 100 && x <= 200); }},
        {"a - b", a - b, [](uint32_t x) { return x < 50; }},
        {"b - a", b - a, [](uint32_t x) { return x > 100 && x <= 200; }},
        {"~a", ~a, [](uint32_t x) { return x > 100; }},
        {"a.Complement(b)", ByteSet(a).Complement(b), [](uint32_t x) { return x > 100 && x <= 200; }},
        {"b.Complement(a)", ByteSet(b).Complement(a), [](uint32_t x) { return x < 50; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // x is wider than a byte because a byte counter would wrap from 255 to 0 and the loop
        // would not end.
        for (uint32_t x = 0; x < 256; ++x) EXPECT_EQ(row.result.Contains(static_cast<byte>(x)), row.member(x)) << x;
    }
    // The compound operators change their left side, so inPlace is set back to a before each one;
    // otherwise a result would build on the one before.
    ByteSet inPlace = a;
    EXPECT_EQ(inPlace &= b, a & b);
    inPlace = a;
    EXPECT_EQ(inPlace |= b, a | b);
    inPlace = a;
    EXPECT_EQ(inPlace ^= b, a ^ b);
    inPlace = a;
    EXPECT_EQ(inPlace -= b, a - b);
}

TEST(ByteSet, EqualityAndSubset) {
    const ByteSet small = ByteSet::Range('b', 'c');
    const ByteSet large = ByteSet::Range('a', 'z');
    EXPECT_TRUE(small <= large);
    EXPECT_FALSE(large <= small);
    EXPECT_TRUE(small <= small);
    EXPECT_TRUE(ByteSet::None() <= small);
    EXPECT_TRUE(small == ByteSet(ConstData("cb")));
    EXPECT_TRUE(small != large);
    // Byte 0 is the only one of 0..31 missing on the right, and that alone must make the subset
    // test fail.
    EXPECT_FALSE(ByteSet::Range(0, 31) <= ByteSet::Range(1, 255));
}

// The named classes against the C library's classification in the "C"
// locale, which knows nothing above 127.
TEST(ByteSet, NamedClassesMatchTheCLibrary) {
    // Stands before && in the rows, so the C functions are called only for values below 128.
    auto low = [](uint32_t b) { return b < 128; };
    // Printable is held to isgraph and so lacks the space, which PlainText gains through isprint.
    // WhiteSpace is narrower than isspace: without vertical tab and form feed it keeps space, tab,
    // line feed and carriage return.
    struct Row {
        const char* name;
        const ByteSet& set;
        std::function<bool(uint32_t)> member;
    } rows[] = {
        {"Printable", Ascii::Printable(), [&](uint32_t b) { return low(b) && std::isgraph(int(b)); }},
        {"Unprintable", Ascii::Unprintable(), [&](uint32_t b) { return !(low(b) && std::isgraph(int(b))); }},
        {"PlainText", Ascii::PlainText(), [&](uint32_t b) { return low(b) && std::isprint(int(b)); }},
        {"Control", Ascii::Control(), [&](uint32_t b) { return low(b) && std::iscntrl(int(b)); }},
        {"High", Ascii::High(), [&](uint32_t b) { return !low(b); }},
        {"Low", Ascii::Low(), low},
        {"WhiteSpace", Ascii::WhiteSpace(),
         [&](uint32_t b) { return low(b) && std::isspace(int(b)) && b != '\v' && b != '\f'; }},
        {"LinearWhiteSpace", Ascii::LinearWhiteSpace(), [&](uint32_t b) { return low(b) && std::isblank(int(b)); }},
        {"Alphabetic", Ascii::Alphabetic(), [&](uint32_t b) { return low(b) && std::isalpha(int(b)); }},
        {"Numeric", Ascii::Numeric(), [&](uint32_t b) { return low(b) && std::isdigit(int(b)); }},
        {"Alphanumeric", Ascii::Alphanumeric(), [&](uint32_t b) { return low(b) && std::isalnum(int(b)); }},
        {"Punctuation", Ascii::Punctuation(), [&](uint32_t b) { return low(b) && std::ispunct(int(b)); }},
        {"HexDigits", Ascii::HexDigits(), [&](uint32_t b) { return low(b) && std::isxdigit(int(b)); }},
        {"Alphabetic_", Ascii::Alphabetic_(), [&](uint32_t b) { return low(b) && (std::isalpha(int(b)) || b == '_'); }},
        {"Alphanumeric_", Ascii::Alphanumeric_(),
         [&](uint32_t b) { return low(b) && (std::isalnum(int(b)) || b == '_'); }},
        {"LowercaseAlphabet", Ascii::LowercaseAlphabet(), [&](uint32_t b) { return low(b) && std::islower(int(b)); }},
        {"UppercaseAlphabet", Ascii::UppercaseAlphabet(), [&](uint32_t b) { return low(b) && std::isupper(int(b)); }},
        {"All", ByteSet::All(), [](uint32_t) { return true; }},
        {"None", ByteSet::None(), [](uint32_t) { return false; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (uint32_t b = 0; b < 256; ++b) EXPECT_EQ(row.set.Contains(static_cast<byte>(b)), row.member(b)) << b;
    }
    // The same object on every call.
    EXPECT_EQ(&Ascii::Printable(), &Ascii::Printable());
    EXPECT_EQ(&ByteSet::All(), &ByteSet::All());
}

}  // namespace
