/*
 * Checks a byte field of fixed capacity that is written through cursors: overlong input is cut at
 * the capacity, a new fill overwrites the old one, and copies are independent of their source.
 */
#include "foundation/bytes/BufferOfCapacity.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/streams/BufferFiller.h"

namespace {

TEST(BufferOfCapacity, AFillerKeepsWhatFitsAndEachFillStartsAtTheBeginning) {
    BufferOfCapacity<8> field;
    EXPECT_TRUE(field.IsEmpty());
    BufferFiller filler;
    DataReceiver& into = filler(field.GetBuffer());
    into.Start();
    into.Receive(ConstData("0123"));
    // Four of the eight bytes are taken, so 4567 still fits and 89 is dropped.
    into.Receive(ConstData("456789"));
    into.ReceiveEnd();
    EXPECT_EQ(MakeString(field.Text()), "01234567");

    StartReceiveAndEnd(filler(field.GetBuffer()), ConstData("ab"));
    EXPECT_EQ(MakeString(field.Text()), "ab");
    field.Clear();
    EXPECT_TRUE(field.IsEmpty());
}

TEST(BufferOfCapacity, ACopyWritesIntoItsOwnBytes) {
    BufferOfCapacity<16> original;
    original.GetBuffer() << ConstData("original");
    BufferOfCapacity<16> copy(original);
    BufferOfCapacity<16> assigned;
    assigned.GetBuffer() << ConstData("a much longer one");
    assigned = original;

    // Continues after the copied text: 8 + 5 = 13 bytes. Shared storage would change original too.
    copy.GetBuffer() << ConstData("+copy");
    assigned.Clear();
    assigned.GetBuffer() << ConstData("other");
    EXPECT_EQ(MakeString(original.Text()), "original");
    EXPECT_EQ(MakeString(copy.Text()), "original+copy");
    EXPECT_EQ(MakeString(assigned.Text()), "other");
    EXPECT_EQ(copy.Length(), 13u);
}

}  // namespace
