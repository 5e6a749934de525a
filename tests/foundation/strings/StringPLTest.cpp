/*
 * Exercises a string class that keeps its lengths in a header placed directly before the text,
 * from raw buffer allocation up to formatting and number conversion. Construction and number
 * conversion give buffers of exactly the text plus its NUL, while appending doubles the buffer
 * until the result fits. Many tests therefore check the buffer length as well as the text. Several
 * cases also pass a string its own text as the source, which must survive a change of buffer.
 */
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/StringPL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringPLBuffers, HeaderLiesBeforeTheText) {
    char* text = AllocateStringBufferOfSize(10);
    BufferInfo* info = GetBufferInfoOfString(text);
    EXPECT_EQ(reinterpret_cast<char*>(info) + sizeof(BufferInfo), text);
    EXPECT_EQ(info->bufferLength, 10u);
    EXPECT_EQ(info->stringLength, 0u);
    EXPECT_EQ(text[0], '\0');
    DeleteStringBuffer(text);
    DeleteStringBuffer(nullptr);
    // A header added on top of sizes this large could wrap a 32-bit total to a tiny allocation, so
    // they must throw.
    EXPECT_THROW(AllocateStringBufferOfSize(UINT32_MAX - 7), StringPLOutOfBoundsException);
    EXPECT_THROW(AllocateStringBufferOfSize(UINT32_MAX), StringPLOutOfBoundsException);
}

TEST(StringPLBuffers, OutOfBoundsIsAStandardExceptionOnly) {
    StringPL s("abc");
    try {
        // Index 3 is the terminator's place, which already counts as out of bounds.
        s.GetAt(3);
        FAIL() << "no exception";
    } catch (const DebuggableException&) {
        FAIL() << "caught as DebuggableException";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "StringPLOutOfBoundsException");
    }
}

TEST(StringPLMaking, ExactBuffers) {
    EXPECT_EQ(StringPL().GetBufferLength(), 1u);
    // Null text becomes an ordinary empty string with a one-byte buffer for the NUL, so AsChar
    // still has a text to point to.
    EXPECT_EQ(StringPL(nullptr).GetBufferLength(), 1u);
    EXPECT_TRUE(StringPL(nullptr).IsEmpty());
    EXPECT_STREQ(StringPL(nullptr, 5).AsChar(), "");
    StringPL abc("abc");
    EXPECT_EQ(abc.GetLength(), 3u);
    EXPECT_EQ(abc.GetBufferLength(), 4u);
    StringPL part("abcdef", 2);
    EXPECT_STREQ(part, "ab");
    EXPECT_EQ(part.GetBufferLength(), 3u);
    // Adding one for the NUL would wrap this count to 0, so it must be refused before any buffer
    // is sized from it.
    EXPECT_THROW(StringPL("x", UINT32_MAX), StringPLOutOfBoundsException);
    // Eight characters and the NUL need 9 bytes, so doubling goes from 4 through 8 to 16. The next
    // append needs 11 and fits.
    abc += "defgh";  // buffer 8, then 16
    abc += "ij";
    StringPL copy(abc);
    EXPECT_EQ(abc.GetBufferLength(), 16u);
    EXPECT_EQ(copy.GetBufferLength(), 11u);  // spare capacity is not copied
    EXPECT_STREQ(copy, "abcdefghij");
}

TEST(StringPLMaking, Assignment) {
    StringPL s("hello");
    s = s.AsChar();
    EXPECT_STREQ(s, "hello");
    // The source lies in the buffer being replaced, so it must be copied before that buffer is
    // released. The new buffer is exact again: 3 characters and the NUL.
    s = s.AsChar() + 2;  // part of its own text
    EXPECT_STREQ(s, "llo");
    EXPECT_EQ(s.GetBufferLength(), 4u);
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    StringPL other("other");
    s = other;
    s = s;
    EXPECT_STREQ(s, "other");
}

TEST(StringPLMaking, GrowthDoublesTheBuffer) {
    StringPL s("abc");
    EXPECT_EQ(s.GetBufferLength(), 4u);
    s += "de";
    EXPECT_EQ(s.GetBufferLength(), 8u);
    EXPECT_EQ(s.GetLength(), 5u);
    // The text becomes 15 characters, which with the NUL fill the doubled buffer of 16 to the last
    // byte.
    s += "0123456789";
    EXPECT_EQ(s.GetBufferLength(), 16u);
    EXPECT_EQ(s.GetLength(), 15u);
    EXPECT_STREQ(s, "abcde0123456789");
    // The count limits the append to the first character, "x".
    s.Append("xyz", 1);
    EXPECT_EQ(s.GetBufferLength(), 32u);  // 15 bytes and the NUL filled 16
    EXPECT_STREQ(s, "abcde0123456789x");
    s += s.AsChar();  // its own text, moved to a new buffer
    EXPECT_STREQ(s, "abcde0123456789xabcde0123456789x");
    EXPECT_EQ(s.GetBufferLength(), 64u);
    StringPL t("ab");
    t.MakeEmpty();
    t += "x";  // in place in the kept 3-byte buffer
    // Source and target share one buffer here, and the first byte copied overwrites the source's
    // NUL. The length has to be taken beforehand; looking for the NUL while copying would run on.
    t += t.AsChar();
    EXPECT_STREQ(t, "xx");
    EXPECT_EQ(t.GetBufferLength(), 3u);
    EXPECT_STREQ(StringPL("a") + "bc", "abc");
}

TEST(StringPLMaking, SetStringLength) {
    StringPL s("abcdef");
    s.SetStringLength(2);
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(s.GetLength(), 2u);
    // The buffer has 7 bytes, so a length of 7 would leave no room for the NUL. The throw leaves
    // the earlier length of 2 in place.
    EXPECT_THROW(s.SetStringLength(7), StringPLOutOfBoundsException);
    EXPECT_EQ(s.GetLength(), 2u);
}

// A start equal to the length is valid and gives an empty piece, while one past it throws. Counts
// that reach too far are cut to what is there, so Mid(3, 10) of "abcde" gives "de", but negative
// starts and counts throw.
TEST(StringPLPieces, GetAtMidLeftRight) {
    StringPL s("abcde");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s.GetAt(4), 'e');
    EXPECT_THROW(s.GetAt(-1), StringPLOutOfBoundsException);
    EXPECT_THROW(s.GetAt(5), StringPLOutOfBoundsException);
    struct Row {
        int start;
        int count;
        const char* expected;
    } mids[] = {{0, 5, "abcde"}, {1, 2, "bc"}, {3, 10, "de"}, {5, 5, ""}, {2, 0, ""}};
    for (const auto& row : mids) {
        SCOPED_TRACE(row.start);
        EXPECT_STREQ(s.Mid(row.start, row.count), row.expected);
    }
    EXPECT_THROW(s.Mid(6, 0), StringPLOutOfBoundsException);
    EXPECT_THROW(s.Mid(-1, 1), StringPLOutOfBoundsException);
    EXPECT_THROW(s.Mid(0, -1), StringPLOutOfBoundsException);
    EXPECT_STREQ(s.Mid(2), "cde");
    EXPECT_STREQ(s.Mid(5), "");
    EXPECT_THROW(s.Mid(6), StringPLOutOfBoundsException);
    EXPECT_STREQ(s.Left(2), "ab");
    EXPECT_STREQ(s.Left(9), "abcde");
    EXPECT_STREQ(s.Right(2), "de");
    EXPECT_STREQ(s.Right(9), "abcde");
    EXPECT_STREQ(s.Right(0), "");
    EXPECT_THROW(s.Left(-1), StringPLOutOfBoundsException);
    EXPECT_THROW(s.Right(-1), StringPLOutOfBoundsException);
}

// "ab" sits at 2 and 4, and the start position itself may match, so a search from 4 finds 4 and
// one from 5 finds nothing. An empty needle matches at the start as long as that is at most the
// length, 6. A start past the end gives -1; a negative one throws.
TEST(StringPLSearch, Find) {
    StringPL s("aXabab");
    struct Row {
        const char* needle;
        int start;
        int expected;
    } rows[] = {
        {"ab", 3, 4}, {"ab", 0, 2}, {"ab", 5, -1}, {"ab", 4, 4}, {"", 3, 3}, {"", 6, 6},
        {"", 7, -1}, {"aXababab", 0, -1}, {"xa", 0, -1}, {"b", 100, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.needle) + " from " + std::to_string(row.start));
        EXPECT_EQ(s.Find(row.needle, row.start), row.expected);
    }
    EXPECT_THROW(s.Find("a", -1), StringPLOutOfBoundsException);
    EXPECT_TRUE(s.Contains("Xa"));
    EXPECT_FALSE(s.Contains("xa"));
    EXPECT_EQ(s.FindNoCase("xA", 0), 1);
    EXPECT_EQ(s.FindNoCase("AB", 3), 4);
    EXPECT_TRUE(s.ContainsNoCase("XABAB"));
    EXPECT_EQ(s.Find('b', 0), 3);
    EXPECT_EQ(s.Find('b', 4), 5);
    EXPECT_EQ(s.Find('b', 6), -1);
    EXPECT_EQ(s.Find('z', 0), -1);
    EXPECT_THROW(s.Find('a', -1), StringPLOutOfBoundsException);
    EXPECT_TRUE(s.Contains('X'));
    EXPECT_FALSE(StringPL().Contains('a'));
}

// The second argument is the number of characters to skip at the end, not an index. Skipping 1 of
// "abca" leaves "abc", where the last 'a' is at 0; skipping all 4 leaves nothing to find.
TEST(StringPLSearch, ReverseFind) {
    StringPL s("abca");
    EXPECT_EQ(s.ReverseFind('a', 0), 3);
    EXPECT_EQ(s.ReverseFind('a', 1), 0);
    EXPECT_EQ(s.ReverseFind('c', 1), 2);
    EXPECT_EQ(s.ReverseFind('c', 2), -1);
    EXPECT_EQ(s.ReverseFind('a', 4), -1);
    EXPECT_EQ(s.ReverseFind('z', 0), -1);
    EXPECT_THROW(s.ReverseFind('a', -1), StringPLOutOfBoundsException);
}

TEST(StringPLCompare, OrderAndCase) {
    StringPL abc("abc");
    EXPECT_TRUE(abc.Equals("abc"));
    EXPECT_FALSE(abc.Equals("ABC"));
    EXPECT_TRUE(abc.EqualsIgnoringCase("ABC"));
    EXPECT_LT(abc.Compare("abd"), 0);
    EXPECT_GT(abc.CompareNoCase("ABB"), 0);
    // Null sorts like an empty text, before "abc".
    EXPECT_GT(abc.Compare(nullptr), 0);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc == StringPL("abc"));
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < "abd");
    EXPECT_TRUE("abd" > abc);
    EXPECT_TRUE("ab" < abc);
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc >= "abc");
    EXPECT_TRUE(StringPL("b") > StringPL("abc"));
    // Read as a signed char, \xe9 would be -23 and sort before 'a' (97); unsigned it is 233.
    EXPECT_TRUE("\xe9" > abc);  // unsigned byte order
}

// Case changes touch the letters A to Z only, so \xe9 passes through both calls. MakeEmpty keeps
// the buffer for later appends.
TEST(StringPLEditing, CaseAndEmpty) {
    StringPL s("MiXed 1\xe9");
    s.MakeUpper();
    EXPECT_STREQ(s, "MIXED 1\xe9");
    s.MakeLower();
    EXPECT_STREQ(s, "mixed 1\xe9");
    const uint32_t buffer = s.GetBufferLength();
    s.MakeEmpty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s, "");
    EXPECT_EQ(s.GetBufferLength(), buffer);
}

// Matches are taken left to right without overlap, and inserted text is not searched again: "aba"
// with "a" to "aa" ends as "aabaa" instead of growing forever. An empty search text changes
// nothing.
TEST(StringPLEditing, Replace) {
    struct Row {
        const char* text;
        const char* from;
        const char* to;
        bool noCase;
        const char* expected;
    } rows[] = {
        {"aaaa", "aa", "b", false, "bb"},
        {"aba", "a", "aa", false, "aabaa"},
        {"aAa", "A", "x", true, "xxx"},
        {"aAa", "A", "x", false, "axa"},
        {"abc", "", "x", false, "abc"},
        {"abc", "z", "x", false, "abc"},
        {"abcabc", "bc", "", false, "aa"},
        {"Hello World", "o", "0", false, "Hell0 W0rld"},
        {"aXa", "x", "xx", true, "axxa"},
        {"", "a", "b", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text) + ": " + row.from + " -> " + row.to);
        StringPL s(row.text);
        if (row.noCase) {
            s.ReplaceNoCase(row.from, row.to);
        } else {
            s.Replace(row.from, row.to);
        }
        EXPECT_STREQ(s, row.expected);
        // The stored length must follow the edit too; EXPECT_STREQ looks no further than the NUL
        // and would miss a stale one.
        EXPECT_EQ(s.GetLength(), std::string(row.expected).size());
    }
    StringPL exact("aaaa");
    exact.Replace("aa", "b");
    // Replacing builds an exact buffer: "bb" and its NUL take 3 bytes.
    EXPECT_EQ(exact.GetBufferLength(), 3u);
}

// Formatting starts with at least 64 bytes and doubles until one byte is left over beyond text and
// NUL. That is why 62 characters stay in 64 bytes, while 63, which would just fit, move to 128.
TEST(StringPLFormat, SizesAroundTheFirstBuffer) {
    struct Row {
        size_t length;
        uint32_t buffer;
    } rows[] = {{0, 64}, {62, 64}, {63, 128}, {126, 128}, {127, 256}, {200, 256}, {1000, 1024}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        const std::string text(row.length, 'q');
        StringPL s("tiny");
        s.Format("%s", text.c_str());
        EXPECT_EQ(std::string(s.AsChar()), text);
        EXPECT_EQ(s.GetLength(), row.length);
        EXPECT_EQ(s.GetBufferLength(), row.buffer);
    }
}

TEST(StringPLFormat, KeepsALargerBufferAndMayReadItself) {
    StringPL s(std::string(300, 'x').c_str());
    s.Format("%d-%s", 42, "z");
    EXPECT_STREQ(s, "42-z");
    EXPECT_EQ(s.GetBufferLength(), 301u);
    StringPL t("abc");
    // The arguments point into the string being written, so the result must be built elsewhere
    // before the old buffer goes.
    t.Format("%s%s%s", t.AsChar(), t.AsChar(), t.AsChar());
    EXPECT_STREQ(t, "abcabcabc");
    StringPL u(std::string(100, 'y').c_str());  // buffer 101, reused size
    // The result has 102 characters, too many for 101 bytes, so that size doubles to 202.
    u.Format("[%s]", u.AsChar());
    EXPECT_EQ(std::string(u.AsChar()), "[" + std::string(100, 'y') + "]");
    EXPECT_EQ(u.GetBufferLength(), 202u);
}

}  // namespace

namespace {

TEST(StringPLNumbers, DecimalText) {
    EXPECT_STREQ(FormatToStringPL(uint32_t{0}), "0");
    EXPECT_STREQ(FormatToStringPL(uint32_t{4294967295u}), "4294967295");
    // The literal 2147483648 does not fit an int, so the minimum is written as a subtraction. Its
    // magnitude has no positive int32_t either, which a conversion that simply negates would trip
    // over.
    EXPECT_STREQ(FormatToStringPL(int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_STREQ(FormatToStringPL(int32_t{42}), "42");
    EXPECT_EQ(FormatToStringPL(int32_t{-7}).GetBufferLength(), 3u);

    EXPECT_STREQ(FormatToStringPL(uint64_t{18446744073709551615u}), "18446744073709551615");
    EXPECT_STREQ(FormatToStringPL(int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
    // uint64_t may be unsigned long or unsigned long long, depending on the platform. These calls
    // must compile without ambiguity whichever of the two it is.
    EXPECT_STREQ(FormatToStringPL(12ull), "12");
    EXPECT_STREQ(FormatToStringPL(-13ll), "-13");
    EXPECT_STREQ(FormatToStringPL(size_t{14}), "14");
    EXPECT_EQ(FormatToStringPL(int64_t{-7}).GetBufferLength(), 3u);
}

}  // namespace
