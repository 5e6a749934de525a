/*
 * Pins down a byte string whose empty value has two forms, no buffer at all and a buffer holding
 * just the NUL. The fixture tests show which operations produce these forms or tell them apart,
 * and later tests build on that when they check GetSize next to the text. The other tests go
 * through copying, slicing, splitting, comparing, appending and number conversion, mostly as
 * tables. Two randomised tests send their cases to a Python script as lines of text and read the
 * answers back in the same order, so requests and answers must stay in step.
 */
#include "foundation/strings/Stringy.h"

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

// Texts go to the Python script in this form, because raw blanks, line ends or high bytes would
// break its line- and space-separated input. Trace messages use it for the same kind of bytes.
std::string Hex(ConstData bytes) { return testsupport::HexOrDash(MakeString(bytes)); }

// Reduces a comparison result to -1, 0 or 1, since the size of the difference varies: 30 gives 1 -
// 0 = 1, and -5 gives 0 - 1 = -1.
int Sign(int32_t value) { return (value > 0) - (value < 0); }

// The two empty forms side by side: no buffer, and a buffer of just the NUL.
class EmptyForms : public ::testing::Test {
protected:
    Stringy bufferless;
    Stringy oneByte{""};
};

TEST_F(EmptyForms, SizesDifferLengthsDoNot) {
    EXPECT_EQ(bufferless.GetSize(), 0u);
    EXPECT_EQ(oneByte.GetSize(), 1u);
    EXPECT_EQ(bufferless.GetLength(), 0u);
    EXPECT_EQ(oneByte.GetLength(), 0u);
    EXPECT_TRUE(bufferless.IsEmpty());
    EXPECT_TRUE(oneByte.IsEmpty());
    EXPECT_STREQ(bufferless.CString(), "");
    EXPECT_STREQ(oneByte.CString(), "");
    EXPECT_TRUE(bufferless.AsConstData().IsEmpty());
    EXPECT_TRUE(oneByte.AsConstData().IsEmpty());
    // Reading any of these indexes gives 0, even where there is no buffer. 0xFFFFFFFF is the
    // awkward one: a bounds check that adds one to the index would wrap to 0 and let it through.
    for (uint32_t i : {0u, 1u, 5u, 0xFFFFFFFFu}) {
        EXPECT_EQ(bufferless[i], 0);
        EXPECT_EQ(oneByte[i], 0);
    }
}

// Compare, the operators and the prefix tests look at the content alone, and null text counts as
// empty too.
TEST_F(EmptyForms, CompareFindsThemEqual) {
    EXPECT_EQ(bufferless.Compare(oneByte), 0);
    EXPECT_EQ(oneByte.Compare(bufferless), 0);
    EXPECT_TRUE(bufferless == oneByte);
    EXPECT_FALSE(bufferless < oneByte);
    EXPECT_FALSE(oneByte < bufferless);
    EXPECT_TRUE(bufferless == "");
    EXPECT_TRUE(oneByte == static_cast<const char*>(nullptr));
    EXPECT_TRUE(bufferless.StartsWith(""));
    EXPECT_TRUE(bufferless.StartsWithIgnoringCase(oneByte));
    EXPECT_TRUE(oneByte.StartsWithIgnoringCase(bufferless));
    EXPECT_TRUE(bufferless.StartsWithIgnoringCase(static_cast<const char*>(nullptr)));
}

// Unlike Compare, these two distinguish the forms, and CompareNoCase puts the bufferless one
// first. Code that merely wants to know whether two texts are equally empty cannot use them for
// it.
TEST_F(EmptyForms, CaseFoldingTestsTellThemApart) {
    EXPECT_FALSE(bufferless.EqualIgnoringCase(oneByte));
    EXPECT_FALSE(oneByte.EqualIgnoringCase(bufferless));
    EXPECT_TRUE(bufferless.EqualIgnoringCase(Stringy()));
    EXPECT_TRUE(oneByte.EqualIgnoringCase(Stringy("")));
    EXPECT_LT(bufferless.CompareNoCase(oneByte), 0);
    EXPECT_GT(oneByte.CompareNoCase(bufferless), 0);
    EXPECT_EQ(bufferless.CompareNoCase(Stringy()), 0);
    EXPECT_EQ(oneByte.CompareNoCase(Stringy("")), 0);
}

TEST_F(EmptyForms, ContainsTellsThemApart) {
    EXPECT_TRUE(oneByte.Contains(""));
    // An empty search text still needs a buffer to be found in, whereas a null one is contained in
    // both forms.
    EXPECT_FALSE(bufferless.Contains(""));
    EXPECT_TRUE(bufferless.Contains(nullptr));
    EXPECT_TRUE(oneByte.Contains(nullptr));
    EXPECT_FALSE(oneByte.Contains("a"));
}

// The one-byte form comes from NUL-terminated empty text and survives copy construction. Assigning
// or moving a one-byte Stringy into another gives the bufferless form instead, as do zero counts,
// empty spans and empty slices.
TEST_F(EmptyForms, WhichOperationsMakeWhichForm) {
    struct Row {
        const char* what;
        Stringy made;
        uint32_t size;
    };
    // Declared first and assigned afterwards, because an initialiser would run a constructor and
    // not operator=.
    Stringy assignedOneByte;
    assignedOneByte = oneByte;
    Stringy assignedText;
    assignedText = "";
    // Starts with a text, so that assigning null has a buffer to drop.
    Stringy assignedNull("x");
    assignedNull = static_cast<const char*>(nullptr);
    Stringy movedOneByte;
    movedOneByte = Stringy("");
    // The two trimming calls differ on the one-byte form: TrimLeft finds nothing to remove and
    // leaves the buffer, while stripping gives it up.
    Stringy trimmedOneByte("");
    trimmedOneByte.TrimLeft();
    Stringy strippedOneByte("");
    strippedOneByte.StripLeadingAndTrailingWhite();
    // Named strings are copied into the rows. The sizes survive this because copy construction
    // keeps the form, which the two "copy of" rows check as well.
    const Row rows[] = {
        {"default", Stringy(), 0},
        {"null text", Stringy(static_cast<const char*>(nullptr)), 0},
        {"empty text", Stringy(""), 1},
        {"copy of one-byte", Stringy(oneByte), 1},
        {"copy of bufferless", Stringy(bufferless), 0},
        {"zero count", Stringy("abc", 0u), 0},
        {"zero count bytes", Stringy(reinterpret_cast<const unsigned char*>("abc"), 0u), 0},
        {"empty span", Stringy(ConstData()), 0},
        {"empty span with start", Stringy(ConstData("abc", 0u)), 0},
        {"assigned one-byte Stringy", assignedOneByte, 0},
        {"moved one-byte Stringy", movedOneByte, 0},
        {"assigned empty text", assignedText, 1},
        {"assigned null", assignedNull, 0},
        {"TrimLeft of one-byte", trimmedOneByte, 1},
        {"Strip of one-byte", strippedOneByte, 0},
        {"Mid past end", Stringy("abc").Mid(3, 1), 0},
        {"Left 0", Stringy("abc").Left(0), 0},
        {"Right 0", Stringy("abc").Right(0), 0},
        {"no separator", Stringy("abc").SubstringAfterLastSeparator('/'), 0},
        {"nothing after separator", Stringy("abc/").SubstringAfterLastSeparator('/'), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.made.GetSize(), row.size);
        EXPECT_EQ(row.made.GetLength(), 0u);
    }
}

TEST(Stringy, CopiesAreDeepAndExact) {
    const char text[] = "hello";
    Stringy s(text);
    EXPECT_NE(s.CString(), text);
    EXPECT_EQ(s.GetSize(), 6u);
    Stringy copy(s);
    EXPECT_NE(copy.CString(), s.CString());
    EXPECT_EQ(copy, "hello");
    copy.MakeUpper();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(copy, "HELLO");

    // The count is needed because the text has a NUL inside; read as a C string it would end after
    // "a". Copying and assigning must go by the stored length for the same reason.
    Stringy bytes(ConstData("a\0b", 3u));
    EXPECT_EQ(bytes.GetLength(), 3u);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 'b');
    Stringy bytesCopy(bytes);
    EXPECT_EQ(bytesCopy.GetLength(), 3u);
    Stringy bytesAssigned;
    bytesAssigned = bytes;
    EXPECT_EQ(bytesAssigned.AsConstData(), ConstData("a\0b", 3u));
}

TEST(Stringy, AssignmentFromItsOwnText) {
    Stringy s("abcdef");
    const char* buffer = s.CString();
    // Assigning the string's own start is recognised and leaves even the buffer's address
    // unchanged.
    s = s.CString();
    EXPECT_EQ(s.CString(), buffer);  // nothing happened
    s = s.CString() + 2;              // a text inside the buffer that is replaced
    EXPECT_EQ(s, "cdef");
    s = s;
    EXPECT_EQ(s, "cdef");
    Stringy& alias = s;
    // Source and target are one object here. A move that first frees the target and then empties
    // the source would lose the text.
    s = std::move(alias);
    EXPECT_EQ(s, "cdef");
}

TEST(Stringy, MovesLeaveTheSourceBufferless) {
    Stringy s("abc");
    Stringy taken(std::move(s));
    EXPECT_EQ(taken, "abc");
    // The moved-from string is the bufferless form, not merely some valid state, so it can be used
    // again as an empty string.
    EXPECT_EQ(s.GetSize(), 0u);  // NOLINT: the moved-from state is part of the contract
    Stringy target("x");
    target = std::move(taken);
    EXPECT_EQ(target, "abc");
    EXPECT_EQ(taken.GetSize(), 0u);  // NOLINT
}

TEST(Stringy, LengthPastThirtyTwoBitsThrows) {
    const char text[] = "x";
    try {
        // With the NUL added, this length no longer fits 32 bits. The text has just one character,
        // so the throw must come before any copying, which would read far past it.
        Stringy tooLong(text, 0xFFFFFFFFu);
        FAIL() << "no exception";
    } catch (const StringyLengthTooLong& e) {
        EXPECT_STREQ(e.what(), "StringyLengthTooLong");
    }
    EXPECT_THROW(Stringy(reinterpret_cast<const unsigned char*>(text), 0xFFFFFFFFu), StringyLengthTooLong);
    // Binding to the base reference compiles only if the exception derives publicly from
    // DebuggableException, and what() must still give the derived name through it.
    const DebuggableException& base = StringyLengthTooLong();
    EXPECT_STREQ(base.what(), "StringyLengthTooLong");
}

TEST(Stringy, Indexing) {
    Stringy abc("abc");
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[2], 'c');
    // Index 3 is the terminator; the larger ones lie outside the buffer and read as 0 instead of
    // touching memory there.
    EXPECT_EQ(abc[3], 0);
    EXPECT_EQ(abc[4], 0);
    EXPECT_EQ(abc[1000], 0);
    EXPECT_EQ(abc[0xFFFFFFFFu], 0);
    // Stringy also converts to const char*, so an int or size_t index could fit the built-in
    // pointer subscript as well as operator[]. These lines must compile without ambiguity.
    int i = 1;
    EXPECT_EQ(abc[i], 'b');
    size_t j = 2;
    EXPECT_EQ(abc[j], 'c');
}

TEST(Stringy, MidLeftRight) {
    struct Row {
        const char* text;
        // Selects the call in the loop below. "mid1" is Mid with a start alone, and b counts for
        // "mid" only.
        const char* op;
        int32_t a;
        int32_t b;
        const char* expected;
    };
    // The extremes catch overflow in start plus count: Mid(1, most) must give "ello", although 1 +
    // 2147483647 does not fit an int32_t.
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    // A negative start is moved to 0 without shortening the count, so Mid(-3, 2) of "hello" gives
    // "he" and not an empty text. Counts are cut at the end of the text, and zero or negative ones
    // give an empty result.
    const Row rows[] = {
        {"hello", "mid", 2, 100, "llo"},
        {"hello", "mid", -3, 2, "he"},
        {"hello", "mid", 1, 3, "ell"},
        {"hello", "mid", 0, 5, "hello"},
        {"hello", "mid", 4, 1, "o"},
        {"hello", "mid", 5, 1, ""},
        {"hello", "mid", 9, 1, ""},
        {"hello", "mid", 1, 0, ""},
        {"hello", "mid", 1, -4, ""},
        {"hello", "mid", most, most, ""},
        {"hello", "mid", 1, most, "ello"},
        {"hello", "mid", least, 2, "he"},
        {"", "mid", 0, 1, ""},
        {"hello", "mid1", 9, 0, ""},
        {"hello", "mid1", 2, 0, "llo"},
        {"hello", "mid1", -3, 0, "hello"},
        {"hello", "mid1", least, 0, "hello"},
        {"hello", "mid1", 0, 0, "hello"},
        {"hi", "right", 10, 0, "hi"},
        {"hello", "right", 2, 0, "lo"},
        {"hello", "right", -1, 0, ""},
        {"hello", "right", most, 0, "hello"},
        {"hello", "left", 2, 0, "he"},
        {"hello", "left", 10, 0, "hello"},
        {"hello", "left", -2, 0, ""},
        {"", "left", 3, 0, ""},
        {"", "right", 3, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " " + row.op + " " + std::to_string(row.a) + " " + std::to_string(row.b));
        Stringy text(row.text);
        Stringy got;
        std::string op = row.op;
        if (op == "mid") got = text.Mid(row.a, row.b);
        if (op == "mid1") got = text.Mid(row.a);
        if (op == "left") got = text.Left(row.a);
        if (op == "right") got = text.Right(row.a);
        EXPECT_EQ(got, row.expected);
        // An empty result is always the bufferless form.
        if (!*row.expected) { EXPECT_EQ(got.GetSize(), 0u); }
    }
    // Slicing a string without a buffer must not touch its missing text.
    EXPECT_EQ(Stringy().Mid(0, 3).GetSize(), 0u);
}

TEST(Stringy, FindAndSeparators) {
    struct Row {
        const char* text;
        char c;
        int32_t first;
        int32_t last;
        const char* after;
    };
    // The part after the last separator comes back stripped of outer white space, while inner
    // blanks stay: "a=\t b c \r\n" gives "b c". Without a separator the result is empty rather
    // than the whole text. Searching for NUL finds nothing, because the terminator is not part of
    // the text.
    const Row rows[] = {
        {"a/b/ c ", '/', 1, 3, "c"},
        {"abc", '/', -1, -1, ""},
        {"", '/', -1, -1, ""},
        {"/", '/', 0, 0, ""},
        {"/x", '/', 0, 0, "x"},
        {"x/", '/', 1, 1, ""},
        {"a=\t b c \r\n", '=', 1, 1, "b c"},
        {"abc", '\0', -1, -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Stringy text(row.text);
        EXPECT_EQ(text.Find(row.c), row.first);
        EXPECT_EQ(text.FindFromRight(row.c), row.last);
        EXPECT_EQ(text.SubstringAfterLastSeparator(row.c), row.after);
    }
    EXPECT_EQ(Stringy().Find('a'), -1);
    EXPECT_EQ(Stringy().FindFromRight('a'), -1);
}

TEST(Stringy, Contains) {
    Stringy text("hello world");
    EXPECT_TRUE(text.Contains("lo w"));
    EXPECT_TRUE(text.Contains("hello world"));
    EXPECT_TRUE(text.Contains(""));
    EXPECT_FALSE(text.Contains("hello world!"));
    EXPECT_FALSE(text.Contains("World"));
}

TEST(Stringy, SplitSeparatedStrings) {
    struct Row {
        const char* text;
        uint32_t maxCount;
        bool strip;
        std::vector<const char*> items;
    };
    const uint32_t all = 0xFFFFFFFFu;
    // A separator at the end adds one more empty item, so "," gives two, yet an empty or null text
    // gives none. Reaching maxCount drops the rest of the text: "a,,b," with 2 gives "a" and "",
    // and "b" is not joined to the last item.
    const Row rows[] = {
        {"a,,b,", all, false, {"a", "", "b", ""}},
        {"a,,b,", 2, false, {"a", ""}},
        {"a,,b,", 4, false, {"a", "", "b", ""}},
        {"a,,b,", 5, false, {"a", "", "b", ""}},
        {"a,,b,", 0, false, {}},
        {"", all, false, {}},
        {nullptr, all, false, {}},
        {",", all, false, {"", ""}},
        {"abc", all, false, {"abc"}},
        {" a , b\t,\r\nc ", all, true, {"a", "b", "c"}},
        {" a , b\t,\r\nc ", all, false, {" a ", " b\t", "\r\nc "}},
        {" , ", all, true, {"", ""}},
        {"x,y,z", 1, false, {"x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text ? row.text : "(null)") + " max " + std::to_string(row.maxCount));
        // The vector starts with an item to show that splitting appends to it. The returned count
        // covers the added items alone, hence the + 1 in the size check.
        std::vector<Stringy> out{Stringy("kept")};
        uint32_t count = Stringy::SplitSeparatedStringsIntoArray(row.text, ',', out, row.maxCount, row.strip);
        EXPECT_EQ(count, row.items.size());
        ASSERT_EQ(out.size(), row.items.size() + 1);
        EXPECT_EQ(out[0], "kept");
        for (size_t i = 0; i < row.items.size(); ++i) {
            EXPECT_EQ(out[i + 1], row.items[i]) << "item " << i;
            // Empty items have no buffer, with or without stripping.
            if (!*row.items[i]) { EXPECT_EQ(out[i + 1].GetSize(), 0u) << "item " << i; }
        }
    }
}

// strchr finds the terminator itself for a NUL separator, so a split on
// NUL would step past the text's end.
TEST(Stringy, SplitRefusesTheNulSeparator) {
    std::vector<Stringy> out;
    EXPECT_THROW(Stringy::SplitSeparatedStringsIntoArray("a,b", '\0', out, 10, false), StringyNulSeparator);
    // The refusal comes before anything is appended.
    EXPECT_TRUE(out.empty());
}

TEST(Stringy, SplitAgreesWithPython) {
    // A fixed seed makes mt19937 produce the same cases on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::string alphabet = ",;a b\t\r\n";
    struct Case {
        std::string text;
        char separator;
        uint32_t maxCount;
        bool strip;
    };
    std::vector<Case> cases;
    std::ostringstream input;
    for (int i = 0; i < 300; ++i) {
        Case c;
        unsigned length = random() % 9;
        // Texts have 0 to 8 characters from a small alphabet rich in separators and white space,
        // which makes empty items and separators at either end common.
        for (unsigned k = 0; k < length; ++k) c.text += alphabet[random() % alphabet.size()];
        // The blank is both a separator and white space, so with strip set the two rules meet.
        c.separator = random() % 2 ? ',' : ' ';
        // Limits run from 0 to 5, on both sides of the number of items that such short texts give.
        c.maxCount = random() % 6;
        c.strip = random() % 2;
        input << "split " << Hex(ConstData(&c.separator, 1u)) << " " << c.maxCount << " " << c.strip << " "
              << Hex(ConstData(c.text)) << "\n";
        cases.push_back(c);
    }
    // One run answers all cases, instead of one Python process for each.
    testsupport::ProcessResult oracle = testsupport::RunPython("oracles/texts.py", {}, input.str());
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream answers(oracle.output);
    for (const Case& c : cases) {
        std::string line;
        // Answers are matched to cases by position alone, one line for each case.
        std::getline(answers, line);
        SCOPED_TRACE("[" + c.text + "] sep [" + c.separator + "] max " + std::to_string(c.maxCount) +
                     (c.strip ? " strip" : ""));
        std::vector<Stringy> out;
        uint32_t count = Stringy::SplitSeparatedStringsIntoArray(c.text.c_str(), c.separator, out, c.maxCount, c.strip);
        // Builds the answer in the script's own layout, the count followed by each item in hex, so
        // a single comparison covers number, order and content.
        std::string got = std::to_string(count);
        for (const Stringy& item : out) got += " " + Hex(item.AsConstData());
        EXPECT_EQ(got, line);
    }
}

TEST(Stringy, TrimAndStrip) {
    struct Row {
        const char* text;
        const char* trimmedLeft;
        const char* stripped;
    };
    const Row rows[] = {
        {" \t\r\n", "", ""},
        {" x ", "x ", "x"},
        {"x", "x", "x"},
        {"\tx y\n", "x y\n", "x y"},
        {"\v x \f", "\v x \f", "\v x \f"},  // vertical tab and form feed are not white space here
        {"\r\n", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Hex(ConstData(row.text)));
        Stringy left(row.text);
        left.TrimLeft();
        EXPECT_EQ(left, row.trimmedLeft);
        // Both calls change the string in place, so stripping starts from a fresh copy and not
        // from the trimmed one.
        Stringy both(row.text);
        both.StripLeadingAndTrailingWhite();
        EXPECT_EQ(both, row.stripped);
        if (!*row.stripped) { EXPECT_EQ(both.GetSize(), 0u); }
        // Trimming everything away releases the buffer, in contrast to a text that was "" from the
        // start, which keeps its one byte.
        if (!*row.trimmedLeft) { EXPECT_EQ(left.GetSize(), 0u); }
    }
    // A text that needs no change keeps its buffer.
    Stringy plain("x");
    // Comparing addresses shows that nothing was reallocated; equal content would not prove it.
    const char* buffer = plain.CString();
    plain.TrimLeft();
    plain.StripLeadingAndTrailingWhite();
    EXPECT_EQ(plain.CString(), buffer);
}

TEST(Stringy, CompareIsUnsignedByteOrderWithEmptyFirst) {
    struct Row {
        // Stringy rather than const char*, so that rows can hold NUL bytes inside the text and the
        // bufferless form.
        Stringy a;
        Stringy b;
        int expected;
    };
    // Bytes compare as unsigned, so \x80 sorts after 'a', and a text that is a prefix of the other
    // sorts first. NUL is a byte like the others: "a\0b" and "a\0c" differ at their third byte,
    // and "a\0" is longer than "a" and so greater.
    const Row rows[] = {
        {Stringy("a"), Stringy("b"), -1},
        {Stringy("b"), Stringy("a"), 1},
        {Stringy("ab"), Stringy("ab"), 0},
        {Stringy("a"), Stringy("ab"), -1},
        {Stringy("ab"), Stringy("a"), 1},
        {Stringy(), Stringy("a"), -1},
        {Stringy(""), Stringy("a"), -1},
        {Stringy("a"), Stringy(), 1},
        {Stringy("\x80"), Stringy("a"), 1},
        {Stringy("B"), Stringy("a"), -1},
        {Stringy(ConstData("a\0b", 3u)), Stringy(ConstData("a\0c", 3u)), -1},
        {Stringy(ConstData("a\0", 2u)), Stringy("a"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Hex(row.a.AsConstData()) + " vs " + Hex(row.b.AsConstData()));
        EXPECT_EQ(Sign(row.a.Compare(row.b)), row.expected);
        // The six operators must agree with Compare for each pair, so all of them are checked
        // against the same expected sign.
        EXPECT_EQ(row.a == row.b, row.expected == 0);
        EXPECT_EQ(row.a != row.b, row.expected != 0);
        EXPECT_EQ(row.a < row.b, row.expected < 0);
        EXPECT_EQ(row.a > row.b, row.expected > 0);
        EXPECT_EQ(row.a <= row.b, row.expected <= 0);
        EXPECT_EQ(row.a >= row.b, row.expected >= 0);
    }
}

TEST(Stringy, OperatorsWithTexts) {
    struct Row {
        const char* a;
        const char* b;
        int expected;
    };
    // Null and "" are equal, and null sorts before "a" just as an empty text does.
    const Row rows[] = {
        {"a", "b", -1}, {"b", "a", 1}, {"abc", "abc", 0}, {"", nullptr, 0}, {nullptr, "a", -1}, {"a", nullptr, 1},
        {"\xff", "~", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a ? row.a : "(null)") + " vs " + (row.b ? row.b : "(null)"));
        Stringy a(row.a);
        Stringy b(row.b);
        EXPECT_EQ(a == row.b, row.expected == 0);
        EXPECT_EQ(a != row.b, row.expected != 0);
        EXPECT_EQ(a < row.b, row.expected < 0);
        EXPECT_EQ(a > row.b, row.expected > 0);
        EXPECT_EQ(a <= row.b, row.expected <= 0);
        EXPECT_EQ(a >= row.b, row.expected >= 0);
        // The plain text now stands on the left, which needs operators of its own; the expected
        // sign stays the same because a and b keep their sides.
        EXPECT_EQ(row.a == b, row.expected == 0);
        EXPECT_EQ(row.a != b, row.expected != 0);
        EXPECT_EQ(row.a < b, row.expected < 0);
        EXPECT_EQ(row.a > b, row.expected > 0);
        EXPECT_EQ(row.a <= b, row.expected <= 0);
        EXPECT_EQ(row.a >= b, row.expected >= 0);
    }
}

TEST(Stringy, ComparisonsAgreeWithPython) {
    std::mt19937 random(11);
    // '@' and '[' stand just outside A to Z, and '`' and '{' just outside a to z, so a folding
    // range that is off by one shows up. \xe4 and \xc4 differ by 32 like a letter pair but must
    // not be folded.
    const std::string alphabet = std::string("aAbBzZ_@[`{09\x7f\x80\xe4\xc4");
    auto make = [&] {
        std::string text;
        // Lengths of 0 to 3 make prefixes and shared beginnings frequent.
        unsigned length = random() % 4;
        for (unsigned i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        return text;
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    std::ostringstream input;
    for (int i = 0; i < 300; ++i) {
        std::string a = make();
        // About one pair in five is made equal on purpose, since independent texts would seldom
        // give the result 0.
        std::string b = random() % 5 ? make() : a;
        pairs.emplace_back(a, b);
        input << "cmp " << Hex(ConstData(a)) << " " << Hex(ConstData(b)) << "\n";
        input << "nocase " << Hex(ConstData(a)) << " " << Hex(ConstData(b)) << "\n";
    }
    testsupport::ProcessResult oracle = testsupport::RunPython("oracles/texts.py", {}, input.str());
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream answers(oracle.output);
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(Hex(ConstData(a)) + " vs " + Hex(ConstData(b)));
        // Sign cannot return 2, so a value left unread because the output ran short cannot pass as
        // an answer.
        int byteOrder = 2;
        int folded = 2;
        // Each pair has two answers, first in byte order and then case-folded, in the order the
        // requests were written above.
        answers >> byteOrder >> folded;
        // Texts with a buffer (made from a NUL-terminated text, "" included).
        Stringy x(a.c_str());
        Stringy y(b.c_str());
        EXPECT_EQ(Sign(x.Compare(y)), byteOrder);
        EXPECT_EQ(Sign(x.CompareNoCase(y)), folded);
        // Equality and ordering must fold alike. This holds here because both strings have a
        // buffer; for the two empty forms the results depend on the form.
        EXPECT_EQ(x.EqualIgnoringCase(y), folded == 0);
    }
}

TEST(Stringy, CaseFoldingComparisons) {
    // Folded up, '_' (95) sorts after 'A' (65): the difference is not reduced to 1.
    EXPECT_EQ(Stringy("_").CompareNoCase(Stringy("a")), 30);
    EXPECT_EQ(Stringy("abc").CompareNoCase(Stringy("ABC")), 0);
    EXPECT_TRUE(Stringy("ABC").EqualIgnoringCase(Stringy("abc")));
    EXPECT_FALSE(Stringy("abc").EqualIgnoringCase(Stringy("abcd")));
    EXPECT_FALSE(Stringy("\xe4").EqualIgnoringCase(Stringy("\xc4")));
    // After folding, "A" is a prefix of "AB", so the longer text is greater.
    EXPECT_GT(Stringy("ab").CompareNoCase(Stringy("A")), 0);
}

TEST(Stringy, Prefixes) {
    Stringy text("Hello");
    EXPECT_TRUE(text.StartsWith("Hel"));
    EXPECT_TRUE(text.StartsWith("Hello"));
    EXPECT_TRUE(text.StartsWith(""));
    // A null prefix counts as empty and matches, as does an empty one in either form.
    EXPECT_TRUE(text.StartsWith(nullptr));
    EXPECT_FALSE(text.StartsWith("hel"));
    EXPECT_FALSE(text.StartsWith("Hello!"));
    EXPECT_FALSE(Stringy().StartsWith("a"));
    EXPECT_TRUE(text.StartsWithIgnoringCase("hEL"));
    EXPECT_TRUE(text.StartsWithIgnoringCase(Stringy("HELLO")));
    EXPECT_FALSE(text.StartsWithIgnoringCase(Stringy("HELLO!")));
    EXPECT_FALSE(text.StartsWithIgnoringCase("hex"));
    EXPECT_TRUE(text.StartsWithIgnoringCase(""));
    EXPECT_TRUE(text.StartsWithIgnoringCase(Stringy()));
    EXPECT_TRUE(text.StartsWithIgnoringCase(Stringy("")));
    EXPECT_FALSE(Stringy().StartsWithIgnoringCase("a"));
}

TEST(Stringy, Appending) {
    Stringy s("ab");
    const char* buffer = s.CString();
    s += Stringy();
    s += Stringy("");
    s += static_cast<const char*>(nullptr);
    s += "";
    // Appending the character NUL adds nothing, although NUL bytes inside a ConstData are kept, as
    // "g\0h" below shows.
    s += '\0';
    s += ConstData();
    EXPECT_EQ(s.CString(), buffer);  // nothing to append: the buffer stays
    s += 'c';
    s += "de";
    s += Stringy("f");
    s += ConstData("g\0h", 3u);
    // Six characters and the three bytes of "g\0h" make 9, and the size adds the closing NUL.
    EXPECT_EQ(s.AsConstData(), ConstData("abcdefg\0h", 9u));
    EXPECT_EQ(s.GetSize(), 10u);

    Stringy twice("xy");
    // Source and target are the same string, so the old text must stay readable until the new
    // buffer is filled.
    twice += twice;
    EXPECT_EQ(twice, "xyxy");
    // This source points into the middle of the buffer: offset 3 of "xyxy" is "y", which gives
    // "xyxyy".
    twice += twice.CString() + 3;
    EXPECT_EQ(twice, "xyxyy");

    Stringy empty;
    // Appending an empty text does not turn the bufferless form into the one-byte form.
    empty += "";
    EXPECT_EQ(empty.GetSize(), 0u);
    empty += "z";
    EXPECT_EQ(empty, "z");

    EXPECT_EQ(Stringy("a") + Stringy("b"), "ab");
    EXPECT_EQ(Stringy("a") + '!', "a!");
    EXPECT_EQ(Stringy() + Stringy(), "");
    Stringy left("left");
    Stringy sum = left + Stringy("right");
    // Adding must build a new string and leave its left operand alone.
    EXPECT_EQ(left, "left");
    EXPECT_EQ(sum, "leftright");
}

TEST(Stringy, ReplaceAndCase) {
    Stringy s("a.b.c");
    EXPECT_EQ(s.Replace('.', '/'), 2u);
    EXPECT_EQ(s, "a/b/c");
    EXPECT_EQ(s.Replace('x', 'y'), 0u);
    // The terminator is not a match. Replacing it would leave the text without an end, so the
    // count is 0 and the length stays 5.
    EXPECT_EQ(s.Replace('\0', 'y'), 0u);
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_EQ(Stringy().Replace('a', 'b'), 0u);

    // Folding covers ASCII letters alone, so the digit, the underscore and \xe4 come through both
    // calls unchanged.
    Stringy mixed("MiXeD 1_\xe4");
    mixed.MakeUpper();
    EXPECT_EQ(mixed, "MIXED 1_\xe4");
    mixed.MakeLower();
    EXPECT_EQ(mixed, "mixed 1_\xe4");
    Stringy none;
    // With no buffer there is nothing to change, and none is created.
    none.MakeUpper();
    EXPECT_EQ(none.GetSize(), 0u);
}

TEST(Stringy, Numbers) {
    EXPECT_EQ(Stringy(-12), "-12");
    // A literal 0 is also a null pointer constant. The integer constructor must win here, or the
    // result would be an empty text instead of "0".
    EXPECT_EQ(Stringy(0), "0");
    // The minimum has no positive counterpart in its own type, so its digits cannot come from
    // plain negation.
    EXPECT_EQ(Stringy(std::numeric_limits<int32_t>::min()), "-2147483648");
    EXPECT_EQ(Stringy(std::numeric_limits<uint32_t>::max()), "4294967295");
    EXPECT_EQ(Stringy(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(Stringy(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Stringy(std::numeric_limits<long long>::max()), "9223372036854775807");
    EXPECT_EQ(Stringy(std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
    // Plain, long and long long integers are distinct types even where their sizes match, and each
    // must find one constructor without ambiguity.
    EXPECT_EQ(Stringy(42u), "42");
    EXPECT_EQ(Stringy(42l), "42");
    EXPECT_EQ(Stringy(42ul), "42");
    // The longest unsigned value has 20 digits, and the NUL makes 21.
    EXPECT_EQ(Stringy(std::numeric_limits<uint64_t>::max()).GetSize(), 21u);
}

TEST(Stringy, TextAccessForCallersOfTheCLibrary) {
    Stringy path("/var/log");
    // The conversion is implicit and gives the string's own buffer, so the pointer is good only
    // while path lives and keeps that buffer.
    const char* text = path;
    EXPECT_STREQ(text, "/var/log");
    // Without a buffer CString still returns an empty text and not null, which std::string could
    // not be built from.
    EXPECT_EQ(std::string(Stringy().CString()), "");
    EXPECT_EQ(path.AsConstData(), ConstData("/var/log"));
}

}  // namespace
