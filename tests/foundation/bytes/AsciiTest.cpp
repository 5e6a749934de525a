/*
 * Tests case folding, case-insensitive comparison and hexadecimal digits on raw bytes, where only
 * A to Z and a to z have case. Folding comes in three forms: a span form that throws when the
 * output is short, a cursor form that stops and can be resumed, and shared filter objects that
 * offer the same work through DataFilter. Many rows hold bytes from 128 up, which must pass
 * through unchanged and compare as unsigned values.
 */
#include "foundation/bytes/Ascii.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

ConstData Bytes(const std::string& s) { return ConstData(s); }

TEST(Ascii, CaseTablesChangeOnlyAsciiLetters) {
    for (uint32_t b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // The library function is asked only below 128; above that its answer depends on the
        // locale, while the tables must leave the byte alone.
        int expectedLower = b < 128 ? std::tolower(int(b)) : int(b);
        int expectedUpper = b < 128 ? std::toupper(int(b)) : int(b);
        EXPECT_EQ(Ascii::ToLowerCase(static_cast<byte>(b)), expectedLower);
        EXPECT_EQ(Ascii::ToUpperCase(static_cast<byte>(b)), expectedUpper);
    }
    EXPECT_TRUE(Ascii::CheckCaseTables());
    EXPECT_TRUE(Ascii::CaseTablesAreCorrect());
    // Asked twice on purpose: a repeated call must give the same answer.
    EXPECT_TRUE(Ascii::CaseTablesAreCorrect());
}

// The output is filled before the exception, so after a throw it holds the folded start of the
// input, here "ab" of "ABC".
TEST(Ascii, SpanFormWritesWhatFitsThenThrows) {
    byte out[2] = {'.', '.'};
    EXPECT_THROW(Ascii::LowerCase(ConstData("ABC"), Data(out, 2u)), DataOverflow);
    EXPECT_EQ(ConstData(out, 2u), ConstData("ab"));

    byte wide[6] = {'.', '.', '.', '.', '.', '.'};
    Ascii::RaiseCase(ConstData("a_z\xe4"), Data(wide, 6u));
    EXPECT_EQ(ConstData(wide, 6u), ConstData("A_Z\xe4.."));  // the rest left alone

    byte same[3] = {'M', 'i', 'X'};
    Ascii::LowerCase(ConstData(same, 3u), Data(same, 3u));  // in place
    EXPECT_EQ(ConstData(same, 3u), ConstData("mix"));
    Ascii::LowerCase(ConstData(), Data());  // nothing to do, nothing thrown
}

// Both cursors advance by the smaller of input length and room: "HeLLo" with room for 3 writes
// "hel" and leaves "Lo" unread. A short output is no error here, unlike in the span form.
TEST(Ascii, CursorFormMovesTheSmallerCount) {
    struct Row {
        const char* in;
        uint32_t room;
        const char* written;
    } rows[] = {{"HeLLo", 3, "hel"}, {"AB", 5, "ab"}, {"", 4, ""}, {"XYZ", 0, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        byte storage[8] = {};
        ConstBuffer in{ConstData(row.in)};
        Buffer out{Data(storage, row.room)};
        Ascii::LowerCase(in, out);
        EXPECT_EQ(out.Used(), ConstData(row.written));
        EXPECT_EQ(in.Read().Length(), out.UsedLength());
        EXPECT_TRUE(in.Exhausted() || out.Exhausted());
    }
    byte storage[4];
    ConstBuffer in{ConstData("ab")};
    Buffer out{Data(storage, 4u)};
    Ascii::RaiseCase(in, out);
    EXPECT_EQ(out.Used(), ConstData("AB"));
}

// The shared filters work through the DataFilter interface, also when the
// input arrives in pieces and the output room is short.
TEST(Ascii, SharedFiltersFoldThroughTheFilterInterface) {
    // The overload without arguments returns one shared object, the same at each call.
    EXPECT_EQ(&Ascii::LowerCase(), &Ascii::LowerCase());
    EXPECT_EQ(&Ascii::RaiseCase(), &Ascii::RaiseCase());
    const std::string text = "Content-Type: TEXT/plain; \xc4\xe4";
    // The text has 28 bytes, so these rooms take 28 passes, 10 passes and one.
    for (uint32_t room : {1u, 3u, 64u}) {
        SCOPED_TRACE(room);
        std::string lowered, raised;
        for (auto [filter, result] : {std::pair<DataFilter*, std::string*>{&Ascii::LowerCase(), &lowered},
                                      std::pair<DataFilter*, std::string*>{&Ascii::RaiseCase(), &raised}}) {
            ConstBuffer in{Bytes(text)};
            // Ends because each pass consumes input; a room of 0 would loop forever.
            while (!in.Exhausted()) {
                byte storage[64];
                Buffer out{Data(storage, room)};
                (*filter)(in, out);
                *result += MakeString(out.Used());
            }
        }
        EXPECT_EQ(lowered, "content-type: text/plain; \xc4\xe4");
        EXPECT_EQ(raised, "CONTENT-TYPE: TEXT/PLAIN; \xc4\xe4");
    }
}

// A text passes when it has no letter of the other case, so empty text, digits and bytes from 128
// up pass both tests.
TEST(Ascii, CaseTests) {
    struct Row {
        const char* text;
        bool lower;
        bool upper;
    } rows[] = {
        {"", true, true}, {"abc", true, false}, {"ABC", false, true}, {"aBc", false, false},
        {"123_!", true, true}, {"\xc4\xe4", true, true}, {"a1", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Ascii::IsLowercase(ConstData(row.text)), row.lower);
        EXPECT_EQ(Ascii::IsUppercase(ConstData(row.text)), row.upper);
    }
}

TEST(Ascii, EqualIgnoringCase) {
    struct Row {
        std::string a;
        std::string b;
        bool equal;
    } rows[] = {
        {"ABC", "abc", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"a_Z", "A_z", true},
        {"\xc4", "\xe4", false},  // Latin-1 letters are not ASCII letters
        {"\xc4", "\xc4", true},
        {"@", "`", false},  // 0x40 and 0x60 differ by 32 but are not letters
        {"[", "{", false},
        {std::string("a\0b", 3), std::string("A\0B", 3), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a + " / " + row.b);
        // Checked in both orders, since equality must be symmetric.
        EXPECT_EQ(Ascii::EqualIgnoringCase(Bytes(row.a), Bytes(row.b)), row.equal);
        EXPECT_EQ(Ascii::EqualIgnoringCase(Bytes(row.b), Bytes(row.a)), row.equal);
    }
}

// The result is the difference of the first two folded bytes that differ, not just a sign: '_' is
// 95, so against 'a' it gives 95 - 97 = -2 folded down and 95 - 65 = 30 folded up. The two
// functions can therefore sort the same texts differently, and a sorted table must be searched
// with the one it was sorted by. If one text is the start of the other, the shorter comes first.
TEST(Ascii, ComparisonsGiveTheByteDifference) {
    struct Row {
        std::string a;
        std::string b;
        int32_t lowered;
        int32_t raised;
    } rows[] = {
        {"_", "a", -2, 30},  // '_' sorts before letters folded down, after them folded up
        {"_", "A", -2, 30},
        {"ab", "a", 1, 1},
        {"a", "ab", -1, -1},
        {"", "", 0, 0},
        {"", "x", -1, -1},
        {"ABC", "abc", 0, 0},
        {"abd", "ABC", 1, 1},
        {"a", "z", -25, -25},
        {"\xff", "\x01", 254, 254},
        {"\x80", "a", 128 - 'a', 128 - 'A'},
        {"xa", "xB", -1, -1},
        {"zz", "aaa", 25, 25},  // the first difference decides, not the length
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.a + " / " + row.b);
        EXPECT_EQ(Ascii::CompareLowercase(Bytes(row.a), Bytes(row.b)), row.lowered);
        EXPECT_EQ(Ascii::CompareUppercase(Bytes(row.a), Bytes(row.b)), row.raised);
    }
}

// Digits are written in lower case but read in either; toupper leaves 0 to 9 as they are.
TEST(Ascii, HexadecimalDigits) {
    const std::string digits = "0123456789abcdef";
    for (uint32_t v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Ascii::HexDigit(v), digits[v]);
        EXPECT_EQ(Ascii::HexDigitValue(static_cast<byte>(digits[v])), v);
        EXPECT_EQ(Ascii::HexDigitValue(static_cast<byte>(std::toupper(digits[v]))), v);
    }
}

}  // namespace
