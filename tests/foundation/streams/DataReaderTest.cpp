/*
 * Tests pulling data from readers: reads that must fill a whole span, sections that limit a source
 * to a length, and ReadReader, which pumps a reader into a receiver. TextReader is the source
 * throughout, and a small step makes the code above it read repeatedly. A read into a Buffer takes
 * what is there and may come back short, whereas a read into a Data span or a field either fills
 * it or throws NoMoreData.
 */
#include "foundation/streams/DataReader.h"
#include "foundation/streams/ReadReader.h"
#include "foundation/streams/SectionReader.h"
#include "foundation/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/CallRecorder.h"

namespace {

// A reader over a text that hands out at most `step` bytes per read and
// counts its reads.
class TextReader : public DataReader {
public:
    explicit TextReader(std::string text, uint32_t step = 0xFFFFFFFFu) : m_text(std::move(text)), m_step(step) {}
    using DataReader::operator>>;
    bool Finished() const override { return m_at == m_text.size(); }
    void operator>>(Buffer& buffer) override {
        ++reads;
        // The smallest of room, step and remaining text decides. At the end of the text this is 0,
        // so the read succeeds and adds nothing.
        uint32_t count = std::min<uint32_t>({buffer.UnusedLength(), m_step, static_cast<uint32_t>(m_text.size() - m_at)});
        buffer << ConstData(m_text.data() + m_at, count);
        m_at += count;
    }
    int reads = 0;

private:
    std::string m_text;
    uint32_t m_step;
    size_t m_at = 0;
};

using testsupport::CallRecorder;

TEST(DataReader, WholeSpanReadFillsBySeveralReads) {
    TextReader reader("abcdefgh", 3);
    byte out[7] = {};
    reader >> Data(out, 7u);
    EXPECT_EQ(ConstData(out, 7u), ConstData("abcdefg"));
    // The reads bring 3, 3 and 1 bytes; the last is cut by the room, which leaves 'h' unread.
    EXPECT_EQ(reader.reads, 3);
    EXPECT_TRUE(reader.Unfinished());
}

TEST(DataReader, WholeSpanReadPastTheEndThrowsAndKeepsWhatCame) {
    TextReader reader("abc", 2);
    byte out[5] = {'.', '.', '.', '.', '.'};
    EXPECT_THROW(reader >> Data(out, 5u), NoMoreData);
    EXPECT_EQ(ConstData(out, 5u), ConstData("abc.."));
    EXPECT_TRUE(reader.Finished());
    EXPECT_STREQ(NoMoreData().what(), "NoMoreData");
}

TEST(DataReader, FieldsReadTheirBytes) {
    TextReader reader(std::string("\x01\x02\x03\x04\x04\x03\x02\x01\x09", 9), 1);
    uint32_t big = 0;
    uint32_t little = 0;
    reader >> BigEndian<4>(big) >> LittleEndian<4>(little);
    EXPECT_EQ(big, 0x01020304u);
    EXPECT_EQ(little, 0x01020304u);
    uint32_t untouched = 77;
    // One byte is left for a field of two, so the read throws and the variable must keep its
    // value.
    EXPECT_THROW(reader >> BigEndian<2>(untouched), NoMoreData);
    EXPECT_EQ(untouched, 77u);
}

TEST(SectionReader, StopsAfterItsLength) {
    TextReader source(std::string(100, 's'));
    SectionReader section(source, 5);
    byte out[5];
    section >> Data(out, 5u);
    EXPECT_EQ(ConstData(out, 5u), ConstData("sssss"));
    EXPECT_TRUE(section.Finished());
    EXPECT_EQ(section.Remaining(), 0u);
    // A finished section reads nothing more, however much room there is.
    byte room[10];
    Buffer buffer{Data(room, 10u)};
    section >> buffer;
    EXPECT_EQ(buffer.UsedLength(), 0u);
    EXPECT_TRUE(source.Unfinished());
}

TEST(SectionReader, CutsTheRoomToWhatRemains) {
    TextReader source("abcdefghij");
    SectionReader section;
    section(source, 4);
    byte room[10];
    Buffer buffer{Data(room, 10u)};
    section >> buffer;
    EXPECT_EQ(buffer.Used(), ConstData("abcd"));
    // Length keeps the length given, while Remaining counts down.
    EXPECT_EQ(section.Length(), 4u);
    // The rest of the source is still there for the next section.
    Buffer rest{Data(room, 10u)};
    // Calling the section again binds it anew. 100 exceeds the 6 bytes left, which a Buffer read
    // accepts without throwing.
    section(source, 100) >> rest;
    EXPECT_EQ(rest.Used(), ConstData("efghij"));
}

TEST(SectionReader, ShortSourceEndsTheSectionEarly) {
    TextReader source("xyz");
    SectionReader section(source, 5);
    byte out[5];
    EXPECT_THROW(section >> Data(out, 5u), NoMoreData);
    // Finished also follows the source: it is true once the source has ended, though 2 of the 5
    // bytes never came.
    EXPECT_TRUE(section.Finished());
    EXPECT_EQ(section.Remaining(), 2u);
    EXPECT_EQ(ConstData(out, 3u), ConstData("xyz"));
}

TEST(SectionReader, HugeLengthsDoNotCutTheRoom) {
    TextReader source("0123456789");
    SectionReader section(source, 0x1'0000'0005ull);
    byte room[4];
    Buffer buffer{Data(room, 4u)};
    section >> buffer;
    EXPECT_EQ(buffer.Used(), ConstData("0123"));
    // The length needs 64 bits: 0x100000005 less 4 is 0x100000001, while cut to 32 bits it would
    // be 5 and leave 1.
    EXPECT_EQ(section.Remaining(), 0x1'0000'0001ull);
}

TEST(ReadReader, PumpsThroughA1024ByteArea) {
    std::string text(2500, 'r');
    TextReader reader(text);
    CallRecorder recorder;
    ReadReader(reader, recorder);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"S", "1024", "1024", "452", "E"}));
    EXPECT_EQ(recorder.bytes, text);
}

TEST(ReadReader, EmptyReaderGivesStartAndEndOnly) {
    TextReader reader("");
    CallRecorder recorder;
    ReadReader(reader, recorder);
    // An empty reader must not cause a Receive call with no bytes.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"S", "E"}));
}

TEST(ReadReader, ReadsASection) {
    TextReader source("header:body");
    SectionReader section(source, 6);
    std::string text;
    StringReceiver collector(text);
    ReadReader(section, collector);
    EXPECT_EQ(text, "header");
}

}  // namespace
