/*
 * Pins down the basic rules for moving bytes between spans, cursors, fixed-width integer fields,
 * ropes and filters. Two outcomes for lack of room run through the tests: copying a span or rope
 * keeps what fits and drops the rest, while an indexed write, a single byte put into a full cursor
 * or an integer field that does not fit throws. Writing to a span returns the part still free,
 * whereas a cursor remembers its own position, so chained operations continue where the last one
 * stopped. The exception tests come first and fix the names these failures report.
 */
#include "foundation/bytes/ByteOrder.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/ConstDataRope.h"
#include "foundation/streams/DataFilter.h"
#include "foundation/errors/ExceptionPL.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ConstData Text(const char* t) { return ConstData(t); }

TEST(ExceptionRoot, WhatIsTheClassName) {
    EXPECT_STREQ(ConstDataTooSmall().what(), "ConstDataTooSmall");
    EXPECT_STREQ(DataTooSmall().what(), "DataTooSmall");
    EXPECT_STREQ(DataOverflow().what(), "DataOverflow");
    EXPECT_STREQ(FormatError().what(), "FormatError");
    EXPECT_STREQ(DebuggableException().what(), "DebuggableException");
    // The const reference keeps the temporary alive until the end of the test, and the derived
    // name must still come out through the base type.
    const DebuggableException& base = DataOverflow();
    EXPECT_STREQ(base.what(), "DataOverflow");
}

TEST(ExceptionRoot, ExceptionPLCarriesItsMessage) {
    EXPECT_STREQ(ExceptionPL().what(), "");
    ExceptionPL original("disk on fire");
    ExceptionPL copy(original);
    EXPECT_STREQ(copy.what(), "disk on fire");
    ExceptionPL assigned;
    assigned = original;
    // Self-assignment must keep the message; an assignment that released its old text before
    // copying would lose it here.
    assigned = assigned;
    EXPECT_STREQ(assigned.what(), "disk on fire");
    EXPECT_STREQ(assigned.ClassName(), "ExceptionPL");
}

TEST(Spans, CopyIntoShortSpanDropsExcess) {
    byte out[3] = {0, 0, 0};
    Data rest = Data(out, 3) << Text("abcde");
    EXPECT_EQ(rest.Length(), 0u);
    EXPECT_EQ(ConstData(out, 3u), Text("abc"));
    rest = Data(out, 3) << Text("xy");
    // Two of three bytes were written, so the returned rest is one byte long and starts at out +
    // 2.
    EXPECT_EQ(rest.Length(), 1u);
    EXPECT_EQ(rest.Start(), out + 2);
}

// Shifting right must not read bytes it has already overwritten: a plain front-to-back copy would
// smear the first letter into "aaaaa". Shifting left has the same problem when copying from the
// back, so both directions are tried.
TEST(Spans, OverlappingCopiesInBothDirections) {
    byte right[] = {'a', 'b', 'c', 'd', 'e'};
    Data(right + 1, 4u) << ConstData(right, 4u);
    EXPECT_EQ(ConstData(right, 5u), Text("aabcd"));
    byte left[] = {'a', 'b', 'c', 'd', 'e'};
    Data(left, 4u) << ConstData(left + 1, 4u);
    EXPECT_EQ(ConstData(left, 5u), Text("bcdee"));
}

TEST(Spans, IndexedWritePastEndThrows) {
    byte b[2] = {};
    Data d(b, 2u);
    d[1] = 7;
    EXPECT_EQ(b[1], 7);
    // Index 2 equals the length and is already out of range.
    EXPECT_THROW(d[2], DataOverflow);
}

TEST(Spans, OrderingAndCompare) {
    struct Row {
        const char* a;
        const char* b;
        int32_t compare;
    } rows[] = {
        {"ab", "abc", -1}, {"abd", "abc", 1}, {"abc", "abc", 0}, {"b", "abc", 1}, {"", "", 0}, {"", "a", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(Compare(Text(row.a), Text(row.b)), row.compare);
        EXPECT_EQ(Text(row.a) < Text(row.b), row.compare < 0);
        EXPECT_EQ(Text(row.a) <= Text(row.b), row.compare <= 0);
    }
    const byte ff = 0xFF, one = 0x01;
    // Bytes count as unsigned and their difference is returned: 255 - 1 = 254. With signed bytes
    // it would be -1 - 1 = -2 and the order would flip.
    EXPECT_EQ(Compare(ConstData(&ff, 1u), ConstData(&one, 1u)), 254);
    // Comparison runs from the last byte towards the first: the final letters match, then x
    // against y gives -1. When one text is the tail of the other, the shorter sorts first.
    EXPECT_EQ(CompareReversed(Text("xa"), Text("ya")), -1);
    EXPECT_EQ(CompareReversed(Text("a"), Text("ba")), -1);
    EXPECT_EQ(CompareReversed(Text("ba"), Text("ba")), 0);
}

TEST(Spans, ContainsStartsEnds) {
    EXPECT_TRUE(Text("").Contains(Text("")));
    EXPECT_TRUE(ConstData().Contains(Text("")));
    EXPECT_TRUE(Text("abc").Contains(Text("")));
    EXPECT_FALSE(Text("abc").Contains(Text("abcd")));
    EXPECT_TRUE(Text("xxabcx").Contains(Text("abc")));
    // A match begun at the first a fails on the second byte, so the search has to resume at the
    // very next position.
    EXPECT_TRUE(Text("aab").Contains(Text("ab")));
    EXPECT_FALSE(Text("ab").StartsWith(Text("abc")));
    EXPECT_FALSE(Text("ab").EndsWith(Text("zab")));
    EXPECT_TRUE(Text("abc").StartsWith(Text("ab")));
    EXPECT_TRUE(Text("abc").EndsWith(Text("bc")));
    EXPECT_EQ(MakeString(ConstData()), "");
}

TEST(Cursors, BufferToBufferMovesWhatFits) {
    const char* source = "hello";
    ConstBuffer in(Text(source));
    byte out[3];
    Buffer buffer(Data(out, 3u));
    buffer << in;
    EXPECT_TRUE(buffer.Exhausted());
    // The source advances only by the three bytes that were moved, so the remaining "lo" can go
    // into another buffer.
    EXPECT_EQ(in.UnreadLength(), 2u);
    EXPECT_EQ(buffer.Used(), Text("hel"));
    EXPECT_THROW(buffer << byte('x'), DataOverflow);
}

TEST(ByteOrderFields, LayoutAndWidths) {
    byte out[8] = {};
    uint32_t value = 0x01020304;
    Data rest = Data(out, 8u) << BigEndian<4>(value);
    EXPECT_EQ(rest.Length(), 4u);
    EXPECT_EQ(ConstData(out, 4u), ConstData("\x01\x02\x03\x04"));
    Data(out, 8u) << LittleEndian<4>(value);
    EXPECT_EQ(ConstData(out, 4u), ConstData("\x04\x03\x02\x01"));
    const unsigned short wide = 0x1234;
    // A field narrower than its variable keeps the low-order bytes: 0x1234 in one byte is 0x34. In
    // the same way -2 in four bytes ends as ff ff ff fe.
    Data(out, 8u) << BigEndian<1>(wide);
    EXPECT_EQ(out[0], 0x34);
    const long long big = 0x0102030405060708LL;
    Data(out, 8u) << LittleEndian<8>(big);
    long long back = 0;
    ConstData(out, 8u) >> LittleEndian<8>(back);
    EXPECT_EQ(back, big);
    const long long negative = -2;
    Data(out, 8u) << BigEndian<4>(negative);
    EXPECT_EQ(ConstData(out, 4u), ConstData("\xff\xff\xff\xfe"));
}

// The length is checked before anything moves, so a failed read leaves variable and cursor as they
// were, and a failed write leaves the output bytes alone. A caller may therefore retry with more
// data.
TEST(ByteOrderFields, ShortSpansThrowAndLeaveVariable) {
    const byte three[3] = {1, 2, 3};
    uint32_t value = 77;
    EXPECT_THROW(ConstData(three, 3u) >> BigEndian<4>(value), ConstDataTooSmall);
    EXPECT_EQ(value, 77u);
    ConstBuffer cursor(ConstData(three, 3u));
    EXPECT_THROW(cursor >> BigEndian<4>(value), ConstDataTooSmall);
    EXPECT_EQ(cursor.UnreadLength(), 3u);
    byte out[3] = {9, 9, 9};
    EXPECT_THROW(Data(out, 3u) << BigEndian<4>(value), DataTooSmall);
    EXPECT_EQ(out[0], 9);
}

TEST(ByteOrderFields, CursorsAdvance) {
    byte out[6] = {};
    Buffer buffer(Data(out, 6u));
    const unsigned short port = 6603;
    const uint32_t id = 0xDEADBEEF;
    // The fields take 2 + 4 = 6 bytes and fill the buffer exactly.
    buffer << BigEndian<2>(port) << BigEndian<4>(id);
    EXPECT_TRUE(buffer.Exhausted());
    ConstBuffer in(buffer.Used());
    unsigned short p = 0;
    uint32_t i = 0;
    in >> BigEndian<2>(p) >> BigEndian<4>(i);
    EXPECT_EQ(p, 6603);
    EXPECT_EQ(i, 0xDEADBEEFu);
    EXPECT_TRUE(in.Exhausted());
}

TEST(Ropes, WriteWhatFitsInOrder) {
    auto rope = Text("ab") + Text("cd") + Text("ef");
    EXPECT_EQ(TotalLength(rope), 6u);
    EXPECT_EQ(MakeString(rope), "abcdef");
    byte out[5];
    // Five of the six bytes fit, so the last piece is cut in its middle and only its e is written.
    Data rest = Data(out, 5u) << rope;
    EXPECT_TRUE(rest.IsEmpty());
    EXPECT_EQ(ConstData(out, 5u), Text("abcde"));
}

TEST(Filters, IdentityAdaptersMoveBytes) {
    byte out[4];
    Buffer buffer(Data(out, 4u));
    DataFilter::copy(Text("xyz12"), buffer);
    EXPECT_EQ(buffer.Used(), Text("xyz1"));
    ConstBuffer in(Text("ab"));
    // With a cursor as the source, copy also advances it past the bytes it took.
    DataFilter::copy(in, Data(out, 4u));
    EXPECT_TRUE(in.Exhausted());
}

}  // namespace
