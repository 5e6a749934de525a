/*
 * Text values are checked here from borrowed views through owning buffers to the receivers that
 * build text piece by piece. UStringRef borrows a range and notes whether a 0 follows it;
 * AutoUString has one owner and SharedUString several, and both hand out views through Ref.
 * Builders and receivers are driven in the order Start, Receive for each chunk, ReceiveEnd.
 * Several ownership tests rely on AddressSanitizer to report a double free, a use after free or a
 * leak, so a plain build proves less.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/strings/AutoNullTerminated.h"
#include "foundation/text/AutoUString.h"
#include "foundation/text/CopiedUString.h"
#include "foundation/text/SharedUString.h"
#include "foundation/containers/SizedAutoArray.h"
#include "foundation/text/UStringBuilder.h"
#include "foundation/text/UStringReceiver.h"
#include "foundation/text/UStringRef.h"
#include "foundation/text/UTextConcatenator.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

namespace {

// Borrows the bytes of a C string without its ending 0. Nothing is copied, so the text must
// outlive the view. A null pointer is not allowed, because strlen reads it.
ConstArrayOf<uint8_t> Units(const char* text) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text);
    return ConstArrayOf<uint8_t>{begin, begin + std::strlen(text)};
}

std::string TextOf(UStringRef<UTF8> text) { return EncodingCast<std::string>(text); }

TEST(EncodingCast, ViewsOfCStringsAndStrings) {
    // A null pointer becomes the null view. It is not flagged as terminated, since there is no 0
    // behind it to read, while "" below gives a real address and the flag.
    const UStringRef<UTF8> none = EncodingCast<UStringRef<UTF8>>(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.begin, nullptr);
    EXPECT_EQ(none.end, nullptr);
    EXPECT_FALSE(none.nullTerminated);

    const char* empty = "";
    const UStringRef<UTF8> emptyView = EncodingCast<UStringRef<UTF8>>(empty);
    EXPECT_NE(emptyView.begin, nullptr);
    EXPECT_TRUE(emptyView.IsEmpty());
    EXPECT_TRUE(emptyView.nullTerminated);

    const char* text = "ab\0cd";
    const UStringRef<UTF8> view = EncodingCast<UStringRef<UTF8>>(text);
    EXPECT_EQ(view.Length(), 2u);  // up to the first NUL
    EXPECT_TRUE(view.nullTerminated);

    // The explicit length keeps the embedded 0 inside the string. The view takes its length from
    // the string and covers all 3 units, unlike the C string above, which ends at its first 0.
    const std::string owned("x\0y", 3);
    const UStringRef<UTF8> stringView = EncodingCast<UStringRef<UTF8>>(owned);
    EXPECT_EQ(stringView.Length(), 3u);
    EXPECT_TRUE(stringView.nullTerminated);
    EXPECT_EQ(EncodingCast<std::string>(stringView), owned);
    const UStringRef<Local8Bit> local = EncodingCast<UStringRef<Local8Bit>>(owned);
    // The same address shows that the cast borrows the string's buffer, so the string must outlive
    // the view.
    EXPECT_EQ(local.begin, owned.data());
    EXPECT_EQ(EncodingCast<std::string>(local), owned);
    const ConstData bytes = EncodingCast<ConstData>(stringView);
    EXPECT_EQ(bytes.Start(), reinterpret_cast<const byte*>(owned.data()));
    EXPECT_EQ(bytes.Length(), 3u);
    EXPECT_EQ(EncodingCast<std::string>(none), "");
}

TEST(UStringRef, EqualityIgnoresTheTerminationFlag) {
    const std::string text = "hello";
    const UStringRef<UTF8> whole = EncodingCast<UStringRef<UTF8>>(text);
    const std::string other = "hello there";
    // In "hello there" a space follows the fifth unit, so this view must not claim to be
    // terminated.
    const UStringRef<UTF8> part = Middle(EncodingCast<UStringRef<UTF8>>(other), 0, 5);
    EXPECT_FALSE(part.nullTerminated);
    EXPECT_TRUE(whole == part);
    EXPECT_FALSE(whole == Middle(part, 0, 4));
    EXPECT_FALSE(whole == EncodingCast<UStringRef<UTF8>>("hellp"));
    // Middle takes a start and an end offset: (2, 2) is an empty range inside "hello", where a
    // start and a length would give "ll". Empty views are equal even when one is null and the
    // other points into a text.
    EXPECT_TRUE(UStringRef<UTF8>{} == Middle(part, 2, 2));
}

TEST(AutoUString, MakeUStringOfAnEmptyRangeIsTheNullText) {
    // An empty range gives a text without a buffer, so Begin must not be read for an ending 0
    // here. UStringBuilder::TakeResult differs and returns a one-unit buffer for an empty text.
    const AutoUString<UTF8> empty = MakeUString(UStringRef<UTF8>{});
    EXPECT_TRUE(empty.IsNull());
    const UStringRef<UTF8> view = empty.Ref();
    EXPECT_EQ(view.begin, nullptr);
    EXPECT_EQ(view.end, nullptr);
    EXPECT_FALSE(view.nullTerminated);

    const AutoUString<UTF8> copy = MakeUString(EncodingCast<UStringRef<UTF8>>("abc"));
    EXPECT_EQ(copy.Length(), 3u);
    // The 0 lies one past the counted length, at index 3 of a text of 3 units.
    EXPECT_EQ(copy.Begin()[3], 0);
    EXPECT_TRUE(copy.Ref().nullTerminated);
    EXPECT_EQ(TextOf(EncodingCast<UStringRef<UTF8>>(copy)), "abc");
}

TEST(AutoUString, MovingHandsTheBufferOver) {
    AutoUString<UTF32> source = MakeUString<UTF32>(nullptr, nullptr);
    const uint32_t units[] = {1, 2, 3};
    AutoUString<UTF32> a = MakeUString<UTF32>(units, units + 3);
    AutoUString<UTF32> b = MakeUString<UTF32>(units, units + 1);
    // Finding this address again after both moves shows that the units were not copied.
    const uint32_t* buffer = a.Begin();
    b = std::move(a);  // b's old buffer is freed (ASan reports a leak otherwise)
    EXPECT_EQ(b.Begin(), buffer);
    EXPECT_EQ(b.Length(), 3u);
    EXPECT_TRUE(a.IsNull());
    AutoUString<UTF32> c(std::move(b));
    EXPECT_EQ(c.Begin(), buffer);
    EXPECT_TRUE(b.IsNull());
}

TEST(SharedUString, TheLastHolderFreesTheBuffer) {
    // ASan would report a double free, a use after free or a leak.
    SharedUString<UTF8> first(MakeUString(EncodingCast<UStringRef<UTF8>>("shared")));
    const uint8_t* buffer = first.Begin();
    {
        // Four holders share the buffer inside this block: first, second, third and, at the end,
        // other. Three of them go when it closes, and the text must still be readable through
        // first.
        SharedUString<UTF8> second(first);
        SharedUString<UTF8> third;
        third = second;
        EXPECT_EQ(third.Begin(), buffer);
        SharedUString<UTF8> other(MakeUString(EncodingCast<UStringRef<UTF8>>("other")));
        other = first;  // other's own buffer goes now
        EXPECT_EQ(other.Begin(), buffer);
    }
    EXPECT_EQ(TextOf(first.Ref()), "shared");
    SharedUString<UTF8> last(first);
    // Assigning a null value gives up first's hold. The buffer must survive because last still
    // holds it.
    first = SharedUString<UTF8>();
    EXPECT_EQ(TextOf(last.Ref()), "shared");
    EXPECT_EQ(first.Begin(), nullptr);
}

TEST(CompareUnits, UnitByUnitAProperPrefixFirst) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    } rows[] = {
        {"", "", 0},     {"a", "a", 0},   {"a", "ab", -1},      {"ab", "a", 1},
        {"ab", "b", -1}, {"B", "a", -1},  {"\xC3\xA9", "z", 1}, {"", "a", -1},
    };
    // Reduces a result to -1, 0 or 1, so the rows fix the sign of CompareUnits and not its size.
    // The row with "\xC3\xA9" against "z" needs units compared as unsigned: 0xC3 is above 0x7A,
    // but as a signed char it would be negative and sort first.
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(sign(CompareUnits(EncodingCast<UStringRef<UTF8>>(row.a), EncodingCast<UStringRef<UTF8>>(row.b))),
                  row.sign);
    }
    // A null view and an empty one compare as equal, without reading through the null pointer.
    EXPECT_EQ(CompareUnits(UStringRef<UTF8>{}, EncodingCast<UStringRef<UTF8>>("")), 0);
}

TEST(SharedUString, AMoveTakesTheHoldersPlace) {
    // ASan would report a double free, a use after free or a leak.
    SharedUString<UTF8> first(MakeUString(EncodingCast<UStringRef<UTF8>>("shared")));
    const uint8_t* buffer = first.Begin();
    SharedUString<UTF8> second(first);
    SharedUString<UTF8> moved(std::move(second));
    // The source gives up its hold, so its destructor has nothing left to release.
    EXPECT_EQ(second.Begin(), nullptr);
    EXPECT_EQ(moved.Begin(), buffer);
    SharedUString<UTF8> other(MakeUString(EncodingCast<UStringRef<UTF8>>("other")));
    other = std::move(moved);  // other's own buffer goes now; moved is left null
    EXPECT_EQ(moved.Begin(), nullptr);
    EXPECT_EQ(other.Begin(), buffer);
    first = SharedUString<UTF8>();
    // other is now the only holder: the buffer lives until it goes.
    EXPECT_EQ(TextOf(other.Ref()), "shared");
    SharedUString<UTF8> alone(MakeUString(EncodingCast<UStringRef<UTF8>>("alone")));
    SharedUString<UTF8> taken(std::move(alone));
    // Moving a value onto itself must keep the text. An assignment that released its own hold
    // first would free the buffer here, as taken is its single holder.
    taken = std::move(taken);
    EXPECT_EQ(TextOf(taken.Ref()), "alone");
}

TEST(MakeNullTerminatedString, CopiesOnlyUnterminatedViews) {
    const char* text = "local text";
    const std::string owned(text);
    const UStringRef<Local8Bit> whole = EncodingCast<UStringRef<Local8Bit>>(owned);
    // The view of a whole std::string is flagged as terminated, so its own buffer can be used in
    // place. The result then depends on that string staying alive and unchanged.
    const AutoNullTerminated<char> inPlace = MakeNullTerminatedString(whole);
    EXPECT_EQ(inPlace.Text(), owned.data());
    EXPECT_FALSE(inPlace.OwnsCopy());

    // The sixth unit is a space, so the five units must be copied to get a 0 of their own behind
    // them.
    const AutoNullTerminated<char> copied = MakeNullTerminatedString(Middle(whole, 0, 5));
    EXPECT_NE(copied.Text(), owned.data());
    EXPECT_TRUE(copied.OwnsCopy());
    EXPECT_STREQ(copied.Text(), "local");

    // The null view gets the shared empty string: callers receive a readable 0 rather than a null
    // pointer, and nothing has to be freed.
    const AutoNullTerminated<char> empty = MakeNullTerminatedString(UStringRef<Local8Bit>{});
    EXPECT_EQ(empty.Text(), AutoNullTerminated<char>::EmptyString);
    EXPECT_FALSE(empty.OwnsCopy());

    const uint32_t units[] = {'a', 'b', 0};
    // The view covers the 'a' alone and 'b' comes next in the array. Reading 0 at index 1
    // therefore shows that a terminated copy was made.
    const AutoNullTerminated<uint32_t> wide = MakeNullTerminatedString(UStringRef<UTF32>{units, units + 1, false});
    EXPECT_EQ(wide.Text()[0], 'a');
    EXPECT_EQ(wide.Text()[1], 0u);
    const AutoNullTerminated<uint32_t> wideEmpty = MakeNullTerminatedString(UStringRef<UTF32>{});
    EXPECT_EQ(wideEmpty.Text()[0], 0u);
}

TEST(CreateArray, RefusesOversizedWideArraysBeforeAllocating) {
    // 0x40000000 units of 4 bytes make 0x100000000 bytes, which is 2 to the power 32. In 32 bits
    // that product would wrap to 0 and give a far too small buffer, so the count has to be refused
    // first.
    EXPECT_THROW(CreateArray<uint32_t>(0x40000000), std::bad_alloc);
    const SizedAutoArray<uint32_t> small = CreateArray<uint32_t>(4);
    EXPECT_EQ(small.Length(), 4u);
    const SizedAutoArray<char> bytes = CreateArray<char>(0);
    EXPECT_EQ(bytes.Length(), 0u);
}

TEST(UStringBuilder, GrowsToTheLargerOfNeedAndDouble) {
    struct Case {
        uint32_t capacity, held, added, grownTo;
    };
    // A builder that runs out grows to the larger of the units needed and twice its capacity.
    // Holding 5 of 8 and adding 10 needs 15, so it doubles to 16; adding 20 needs 25, which beats
    // 16. Adding 3 fits exactly and leaves 8. From capacity 0 doubling gives nothing, so the need
    // of 1 decides.
    const Case cases[] = {
        {8, 5, 10, 16},
        {8, 5, 20, 25},
        {8, 5, 3, 8},
        {0, 0, 1, 1},
    };
    const std::string letters(40, 'q');
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.capacity << " " << c.held << " " << c.added);
        UStringBuilder<UTF8> builder(c.capacity);
        builder.Start(UTF8{});
        EXPECT_EQ(builder.Capacity(), c.capacity);
        // The temporary string lives until the end of the statement, so the borrowed units stay
        // valid during Receive.
        builder.Receive(Units(letters.substr(0, c.held).c_str()));
        builder.Receive(Units(letters.substr(0, c.added).c_str()));
        EXPECT_EQ(builder.Capacity(), c.grownTo);
        EXPECT_EQ(builder.Length(), c.held + c.added);
    }
}

TEST(UStringBuilder, TakeResultEndsTheTextWithZeroAndEmptiesTheBuilder) {
    UStringBuilder<UTF8> builder(4);
    builder.Start(UTF8{});
    builder.Receive(Units("ab"));
    builder.Receive(Units(""));
    builder.Receive(Units("cd"));
    builder.ReceiveEnd();
    const AutoUString<UTF8> result = builder.TakeResult();
    EXPECT_EQ(TextOf(result.Ref()), "abcd");
    // The four units use up the whole requested capacity, and the ending 0 must still have a place
    // at index 4.
    EXPECT_EQ(result.Begin()[4], 0);
    EXPECT_EQ(builder.Capacity(), 0u);

    // Nothing received: still a one-unit buffer holding 0.
    UStringBuilder<UTF32> empty(0);
    empty.Start(UTF32{});
    const AutoUString<UTF32> none = empty.TakeResult();
    EXPECT_FALSE(none.IsNull());
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(none.Begin()[0], 0u);

    // Start frees what an earlier text left.
    builder.Start(UTF8{});
    builder.Receive(Units("x"));
    builder.Start(UTF8{});
    // The builder can be started again after TakeResult took its buffer, and a second Start drops
    // the "x" received before it.
    EXPECT_EQ(builder.Length(), 0u);
}

TEST(UStringReceiver, CopiesTheTextIntoItsTarget) {
    CopiedUString<UTF8> target;
    UStringReceiver<CopiedUString<UTF8>> receiver;
    // The call binds the receiver to its target and returns the interface to write to. The
    // receiver and the target must both outlive the writing.
    UTextReceiver<UTF8>& input = receiver(target, 256);
    input.Start(UTF8{});
    input.Receive(Units("site "));
    input.Receive(Units("name"));
    input.ReceiveEnd();
    EXPECT_EQ(TextOf(target.Ref()), "site name");
    EXPECT_TRUE(target.Ref().nullTerminated);
    const AutoUString<UTF8> owned = MakeUString(target);
    EXPECT_EQ(TextOf(owned.Ref()), "site name");
}

// Records a UTF-8 receiver's calls: "S", the text of each Receive, "E".
class TextRecorder : public UTextReceiver<UTF8> {
public:
    void Start(const UTF8&) override { calls.push_back("S"); }
    void Receive(ConstArrayOf<uint8_t> text) override {
        // Each chunk becomes an entry of its own, so a comparison also shows where the chunks were
        // cut.
        calls.push_back(std::string(reinterpret_cast<const char*>(text.begin), text.Length()));
    }
    void ReceiveEnd() override { calls.push_back("E"); }
    std::vector<std::string> calls;
};

TEST(UTextConcatenator, JoinsTextsIntoOne) {
    TextRecorder target;
    UTextConcatenator<UTF8> concatenator;
    UTextReceiver<UTF8>& joined = concatenator(target);
    // The caller sends the single Start and ReceiveEnd to the target itself. The concatenator
    // drops those of the pieces and passes on just their text; otherwise the list would hold an
    // "S" and an "E" around each word.
    target.Start(UTF8{});
    for (const char* piece : {"one", "two", "three"}) {
        joined.Start(UTF8{});
        joined.Receive(Units(piece));
        joined.ReceiveEnd();
    }
    target.ReceiveEnd();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"S", "one", "two", "three", "E"}));
}

TEST(ReadUTF8DecimalNumeral, ReadsAsTheAsciiReaders) {
    // Leading zeros are allowed and do not count as overflow. The next two limits are the largest
    // 64-bit value, which must fit, and 4294967296, one more than 32 bits can hold. An empty text
    // is not read as 0 but refused.
    EXPECT_EQ(ReadUTF8DecimalNumeral(EncodingCast<UStringRef<UTF8>>("000123")), 123u);
    EXPECT_EQ(ReadUTF8DecimalNumeral64(EncodingCast<UStringRef<UTF8>>("18446744073709551615")), UINT64_MAX);
    EXPECT_THROW(ReadUTF8DecimalNumeral(EncodingCast<UStringRef<UTF8>>("4294967296")), NumeralTooLarge);
    EXPECT_THROW(ReadUTF8DecimalNumeral(EncodingCast<UStringRef<UTF8>>("")), NotANumeral);
    EXPECT_THROW(ReadUTF8DecimalNumeral(EncodingCast<UStringRef<UTF8>>("12a")), NotANumeral);
}

}  // namespace
