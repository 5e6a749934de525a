/*
 * Checks the hex digits an encoder writes, what it does when the output ends between the two
 * digits of a byte, and its agreement with two references: a Python script and the encoder's own
 * digit-pair table. An encoder holds one unwritten digit between calls, so a helper drives a
 * single encoder through many small input and output areas and joins what comes out. A digit lost,
 * doubled or misplaced at a boundary then shows as a different string.
 */
#include "foundation/streams/HexEncoder.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"
#include "foundation/bytes/AsciiNumeral.h"

namespace {

// Encodes in chunks of the given sizes into output areas of the given
// sizes, cycling through both lists, then makes one last call with empty
// input for a pending digit.
std::string Encode(HexEncoder& encoder, const std::string& input, const std::vector<uint32_t>& chunks,
                   const std::vector<uint32_t>& rooms) {
    std::string text;
    size_t done = 0;
    size_t chunkIndex = 0;
    size_t roomIndex = 0;
    // Room sizes must lie between 1 and 4096: a larger one would run past this array, and a list
    // holding nothing but zeros would keep the inner loop from ending.
    byte area[4096];
    while (done < input.size()) {
        const size_t length = std::min<size_t>(chunks[chunkIndex++ % chunks.size()], input.size() - done);
        ConstBuffer in(ConstData(input.data() + done, static_cast<uint32_t>(length)));
        // Exhausted() can turn true with a digit still unwritten. With rooms of 1, a one-byte
        // chunk gives its high digit here and its low digit at the start of the next chunk's first
        // call.
        while (!in.Exhausted()) {
            Buffer out(Data(area, rooms[roomIndex++ % rooms.size()]));
            encoder(in, out);
            text += MakeString(out.Used());
        }
        done += length;
    }
    // One call is enough, since no more than one digit can be pending and this area has room for
    // it.
    ConstBuffer none;
    Buffer out(Data(area, sizeof area));
    encoder(none, out);
    text += MakeString(out.Used());
    return text;
}

TEST(HexEncoder, WritesLowerCaseDigitsHighFirst) {
    const byte input[] = {0x00, 0xAB, 0xFF};
    byte area[6];
    HexEncoder encoder;
    ConstBuffer in(ConstData(input, 3u));
    Buffer out(Data(area, 6u));
    encoder()(in, out);
    EXPECT_EQ(MakeString(out.Used()), "00abff");
    EXPECT_TRUE(in.Exhausted());
    // 0xC4 splits into 12, written 'c', and 4: Digit1 gives the high half, Digit0 the low one.
    EXPECT_EQ(HexEncoder::Digit1(0xC4), 'c');
    EXPECT_EQ(HexEncoder::Digit0(0xC4), '4');
}

TEST(HexEncoder, CarriesAPendingDigitAcrossCalls) {
    const byte input[] = {0x12, 0xAB};
    // Three places for four digits: 0x12 takes two, the 'a' of 0xAB the third, and 'b' has to wait
    // inside the encoder.
    byte area[3];
    HexEncoder encoder;
    ConstBuffer in(ConstData(input, 2u));
    Buffer out(Data(area, 3u));
    encoder(in, out);
    EXPECT_EQ(MakeString(out.Used()), "12a");
    EXPECT_TRUE(in.Exhausted());
    EXPECT_EQ(encoder.PendingDigit(), 'b');

    // No room: nothing changes and the digit stays pending.
    Buffer full(Data(area, 0u));
    encoder(in, full);
    EXPECT_EQ(encoder.PendingDigit(), 'b');

    // An empty input with room writes the pending digit first.
    Buffer next(Data(area, 3u));
    encoder(in, next);
    EXPECT_EQ(MakeString(next.Used()), "b");
    // Zero means that nothing is pending; it can't be mistaken for the character '0', which is
    // 0x30.
    EXPECT_EQ(encoder.PendingDigit(), 0);

    // operator() () forgets a pending digit.
    ConstBuffer again(ConstData(input, 2u));
    Buffer one(Data(area, 1u));
    encoder(again, one);
    EXPECT_EQ(encoder.PendingDigit(), '2');
    encoder();
    EXPECT_EQ(encoder.PendingDigit(), 0);
}

TEST(HexEncoder, ChunkingAndOutputRoomDoNotChangeTheText) {
    std::mt19937 random(7);
    std::string input(1000, '\0');
    for (char& c : input) c = static_cast<char>(random());
    const std::string expected = testsupport::RunPython("oracles/codecs.py", {}, testsupport::HexLine("hex", input)).output;
    const std::vector<std::vector<uint32_t>> chunkings = {{1000}, {1}, {3, 7}, {2, 5, 11}, {17, 300, 33}};
    // Small rooms for the pending digit, large ones for the bulk loop.
    const std::vector<std::vector<uint32_t>> roomings = {{16}, {1}, {3}, {1, 2, 5}, {7, 16}, {4096}, {33, 97, 1001}};
    for (const auto& chunks : chunkings) {
        for (const auto& rooms : roomings) {
            SCOPED_TRACE(::testing::Message() << "chunk " << chunks[0] << " room " << rooms[0]);
            HexEncoder encoder;
            // The script's output ends with a line break that the encoder doesn't write, so one is
            // added before comparing.
            EXPECT_EQ(Encode(encoder, input, chunks, rooms) + "\n", expected);
        }
    }
}

// The vector paths against the digit-pair table on random lengths and
// alignments, writing nothing past the digits; and the filter over random
// splits and output rooms against the table's digits of the whole input.
TEST(HexEncoder, TheVectorPathsWriteThePairTablesDigits) {
    SCOPED_TRACE(HexEncoder::HasWideVectors() ? "with AVX2" : "without AVX2");
    std::mt19937 random(31);
    // The fixed lengths sit on and next to multiples of 16, 32 and 64, where a block loop hands
    // over to the code for the remaining bytes.
    std::vector<size_t> lengths = {0, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 4096};
    for (int i = 0; i < 300; ++i) lengths.push_back(random() % 2000);
    for (size_t length : lengths) {
        const size_t start = random() % 64;
        SCOPED_TRACE(::testing::Message() << start << "+" << length);
        std::vector<byte> area(start + length);
        for (byte& b : area) b = static_cast<byte>(random());
        const ConstData input(area.data() + start, static_cast<uint32_t>(length));
        // Eight '#' follow the room for the digits. As '#' is no hex digit, a write past the end
        // changes them.
        std::string fast(2 * length + 8, '#');
        std::string table(2 * length + 8, '#');
        HexEncoder::Encode(input, reinterpret_cast<byte*>(fast.data()));
        HexEncoder::EncodeByTable(input, reinterpret_cast<byte*>(table.data()));
        EXPECT_EQ(fast, table);
        // Comparing the two strings would miss an overrun that both paths make alike, so the guard
        // is also checked by itself.
        EXPECT_EQ(fast.substr(2 * length), std::string(8, '#'));

        std::vector<uint32_t> chunks;
        std::vector<uint32_t> rooms;
        for (int i = 0; i < 7; ++i) {
            // Adding 1 keeps zero out of both lists, as a room of zero makes no progress in
            // Encode.
            chunks.push_back(static_cast<uint32_t>(random() % 700 + 1));
            rooms.push_back(static_cast<uint32_t>(random() % 3000 + 1));
        }
        HexEncoder encoder;
        EXPECT_EQ(Encode(encoder, std::string(area.begin() + static_cast<ptrdiff_t>(start), area.end()), chunks, rooms),
                  table.substr(0, 2 * length));
    }
}

TEST(HexEncoder, TextReadsBackInEitherCase) {
    const byte input[] = {0xDE, 0xAD, 0xBE, 0xEF};
    byte area[8];
    HexEncoder encoder;
    encoder(ConstData(input, 4u), Data(area, 8u));
    const std::string lower(reinterpret_cast<char*>(area), 8);
    std::string upper = lower;
    // std::toupper is undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower, "deadbeef");
    EXPECT_EQ(ReadAsciiHexNumeral(ConstData(lower)), 0xDEADBEEFu);
    EXPECT_EQ(ReadAsciiHexNumeral(ConstData(upper)), 0xDEADBEEFu);
}

}  // namespace
