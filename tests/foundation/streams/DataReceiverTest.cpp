/*
 * Tests pushing data into receivers directly, through a filter, or as a rope of several pieces. A
 * filtered Receive runs the filter into a 2048-byte area and hands each result to the plain
 * Receive, repeating while input remains and the filter makes progress. CallRecorder notes S, the
 * size of each part, and E, so the expected lists show both order and splitting. The small filters
 * cover different behaviours: growing the input, swallowing it, or doing nothing.
 */
#include "foundation/streams/BufferFiller.h"
#include "foundation/streams/DataAppender.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CallRecorder.h"

namespace {

using Calls = std::vector<std::string>;

using testsupport::CallRecorder;

// Doubles every byte while two bytes fit: it writes more than it reads, so
// the area fills before the input is consumed.
class Doubler : public DataFilter {
public:
    using DataFilter::operator();
    void operator()(ConstBuffer& in, Buffer& out) override {
        // Two free places are required before a byte is read, since both copies must go into the
        // same area. On a full area the method returns with input left and relies on a further
        // call.
        while (!in.Exhausted() && out.UnusedLength() >= 2) {
            byte b = in.ReadByte();
            out << b << b;
        }
    }
};

// Swallows its input into itself and writes nothing until flushed.
class Holder : public DataFilter {
public:
    using DataFilter::operator();
    void operator()(ConstBuffer& in, Buffer&) override { in.Advance(in.UnreadLength()); }
};

// Consumes nothing and writes nothing.
class Stuck : public DataFilter {
public:
    using DataFilter::operator();
    // With neither side moving, a caller that loops until the input is consumed would never end;
    // Receive has to notice this.
    void operator()(ConstBuffer&, Buffer&) override {}
};

std::string Letters(size_t length) {
    std::string text(length, ' ');
    // 2048 is not a multiple of 26, so areas swapped or repeated would show in the text.
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(FilteredReceive, PassesEachFilledAreaOn) {
    struct Case {
        size_t length;
        Calls calls;
    };
    // 5000 is 2048 + 2048 + 904. A length of exactly 2048 brings no empty part after it, and an
    // empty input no part at all.
    const Case cases[] = {
        {5000, {"S", "2048", "2048", "904", "E"}},
        {2048, {"S", "2048", "E"}},
        {2049, {"S", "2048", "1", "E"}},
        {1, {"S", "1", "E"}},
        {0, {"S", "E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string input = Letters(c.length);
        CallRecorder recorder;
        StartReceiveAndEnd(recorder, ConstData(input), DataFilter::copy);
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(recorder.bytes, input);
    }
}

TEST(FilteredReceive, GrowingFilterFillsSeveralAreas) {
    CallRecorder recorder;
    Doubler doubler;
    const std::string input = Letters(1500);
    recorder.Receive(ConstData(input), doubler);
    // 1024 input bytes fill the first area; the other 476 give 952.
    EXPECT_EQ(recorder.calls, (Calls{"2048", "952"}));
    std::string expected;
    for (char c : input) expected += std::string(2, c);
    EXPECT_EQ(recorder.bytes, expected);
}

TEST(FilteredReceive, EmptyPartsArePassedOnAndStuckFiltersStop) {
    Holder holder;
    CallRecorder recorder;
    recorder.Receive(ConstData("abc"), holder);
    // The filter took all three bytes but wrote none, and the empty area is still passed on as a
    // part of size 0.
    EXPECT_EQ(recorder.calls, (Calls{"0"}));

    Stuck stuck;
    CallRecorder stuckRecorder;
    stuckRecorder.Receive(ConstData("abc"), stuck);
    EXPECT_EQ(stuckRecorder.calls, (Calls{"0"}));
}

TEST(RopeReceive, ReceivesEachPieceInOrder) {
    CallRecorder recorder;
    StartReceiveAndEnd(recorder, ConstData("ab") + ConstData("") + ConstData("cde"));
    EXPECT_EQ(recorder.calls, (Calls{"S", "2", "0", "3", "E"}));
    EXPECT_EQ(recorder.bytes, "abcde");

    const std::string big = Letters(3000);
    CallRecorder filtered;
    StartReceiveAndEnd(filtered, ConstData(big) + ConstData("xy"), DataFilter::copy);
    // Each piece starts an area of its own: 'xy' is not added to the 952 bytes before it.
    EXPECT_EQ(filtered.calls, (Calls{"S", "2048", "952", "2", "E"}));
    EXPECT_EQ(filtered.bytes, big + "xy");
}

TEST(DataReceiverBase, WritableSpanGoesToReceive) {
    CallRecorder recorder;
    byte bytes[] = {'h', 'i'};
    DataReceiver& base = recorder;
    base.Receive(Data(bytes, 2u));
    EXPECT_EQ(recorder.bytes, "hi");
}

// A Doubler that counts what passes through it.
class CountingDoubler : public Doubler {
public:
    using DataFilter::operator();
    void operator()(ConstBuffer& in, Buffer& out) override {
        const uint32_t unread = in.UnreadLength();
        Doubler::operator()(in, out);
        // The filter's call moved the input forward, so the difference is what it took. The sum in
        // produced is right only if out arrives empty each time.
        consumed += unread - in.UnreadLength();
        produced += out.UsedLength();
        ++calls;
    }
    uint64_t consumed = 0;
    uint64_t produced = 0;
    uint32_t calls = 0;
};

// The shared ignore receiver takes every part it is handed without a word,
// so a filter in front of it runs over all of the data, one 2048-byte area
// after another.
TEST(DataReceiverBase, IgnoreTakesEverything) {
    EXPECT_NO_THROW(StartReceiveAndEnd(DataReceiver::ignore, ConstData("anything")));
    CountingDoubler doubler;
    // The temporary string lives until the end of the full expression, so the span stays valid
    // during the call.
    EXPECT_NO_THROW(DataReceiver::ignore.Receive(ConstData(Letters(3000)), doubler));
    EXPECT_EQ(doubler.consumed, 3000u);
    EXPECT_EQ(doubler.produced, 6000u);
    EXPECT_EQ(doubler.calls, 3u);  // 1024 input bytes fill each area
    DataWriter& writer = DataReceiver::ignore;
    EXPECT_EQ(&(writer << ConstData("more")), &writer);
}

TEST(DataWriterFields, EachFieldIsOneWrite) {
    CallRecorder recorder;
    uint32_t length = 0x01020304;
    const int32_t little = 0x0A0B0C0D;
    const unsigned long long wide = 0x1122334455667788ull;
    // Only the low four bytes of wide are written, 0x55667788, lowest first.
    recorder << BigEndian<4>(length) << LittleEndian<4>(little) << LittleEndian<4>(wide);
    recorder << ConstData("z");
    EXPECT_EQ(recorder.calls, (Calls{"4", "4", "4", "1"}));
    EXPECT_EQ(recorder.bytes, std::string("\x01\x02\x03\x04\x0D\x0C\x0B\x0A\x88\x77\x66\x55z", 13));
}

TEST(StringReceiver, StartEmptiesTheTargetAndReceiveAppends) {
    std::string text = "old";
    StringReceiver receiver;
    StartReceiveAndEnd(receiver, ConstData("dropped"));
    EXPECT_EQ(text, "old");
    StartReceiveAndEnd(receiver(text), ConstData("new") + ConstData("er"));
    EXPECT_EQ(text, "newer");
    std::string binary;
    StartReceiveAndEnd(receiver(binary), ConstData("a\0b", 3u));
    EXPECT_EQ(binary, std::string("a\0b", 3));
}

TEST(DataAppender, ForwardsOnlyTheBytes) {
    CallRecorder recorder;
    recorder.Start();
    DataAppender appender;
    // Start and ReceiveEnd stop at the appender, so several sources can be joined within one
    // sequence of the recorder. The binding outlasts ReceiveEnd, as the next call relies on.
    StartReceiveAndEnd(appender(recorder), ConstData("ab"));
    StartReceiveAndEnd(appender, ConstData("c"));
    recorder.ReceiveEnd();
    EXPECT_EQ(recorder.calls, (Calls{"S", "2", "1", "E"}));
    DataAppender unbound;
    StartReceiveAndEnd(unbound, ConstData("nowhere"));
}

TEST(BufferFiller, KeepsWhatFitsAndRewindsOnStart) {
    byte storage[4];
    Buffer buffer{Data(storage, 4u)};
    BufferFiller filler;
    filler(buffer, DataFilter::copy);
    filler.Start();
    filler.Receive(ConstData("abc"));
    // One place is left, so 'd' is kept and 'efg' is dropped without an exception.
    filler.Receive(ConstData("defg"));
    EXPECT_EQ(buffer.Used(), ConstData("abcd"));
    filler.Start();
    filler.Receive(ConstData("xy"));
    EXPECT_EQ(buffer.Used(), ConstData("xy"));
    filler.ReceiveEnd();
    // ReceiveEnd releases both buffer and filter, so the filler has to be bound again before it
    // can write.
    EXPECT_EQ(filler.GetBuffer(), nullptr);
    EXPECT_EQ(filler.GetFilter(), nullptr);
    // Unbound: nothing is written anywhere.
    filler.Start();
    filler.Receive(ConstData("zz"));
    EXPECT_EQ(buffer.Used(), ConstData("xy"));
}

TEST(BufferFiller, RunsItsFilter) {
    byte storage[8];
    Buffer buffer{Data(storage, 8u)};
    Doubler doubler;
    BufferFiller filler(buffer, doubler);
    StartReceiveAndEnd(filler, ConstData("abcde"));
    // Eight places hold four doubled letters; 'e' is lost.
    EXPECT_EQ(buffer.Used(), ConstData("aabbccdd"));
}

// What a downstream receiver throws passes out of the pushing functions,
// and ReceiveEnd is then not called.
TEST(Pushing, ExceptionsPassThrough) {
    class Failing : public CallRecorder {
    public:
        using CallRecorder::Receive;
        // Throws without recording, so the list shows S alone.
        void Receive(ConstData) override { throw DataOverflow(); }
    };
    Failing failing;
    EXPECT_THROW(StartReceiveAndEnd(failing, ConstData("x"), DataFilter::copy), DataOverflow);
    EXPECT_EQ(failing.calls, (Calls{"S"}));
}

}  // namespace
