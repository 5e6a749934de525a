#include "foundation/bytes/FindEitherByte.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The wide scan against the byte-by-byte one on random spans: every length
// up to a few blocks, every start alignment, the sought bytes placed sparsely
// (first hit deep in a block, past the last whole block, or absent) and with
// high byte values, which a signed comparison would get wrong.
TEST(FindEitherByteTest, AgreesWithThePlainScan) {
    std::mt19937 random(56);
    std::vector<byte> buffer(128);
    const byte pairs[][2] = {{'<', '&'}, {'\r', '\n'}, {0x80, 0xFF}, {0, 'a'}, {'x', 'x'}};
    for (int round = 0; round < 4000; ++round) {
        const auto& pair = pairs[round % std::size(pairs)];
        const uint32_t density = 1 + random() % 64;
        for (byte& b : buffer) {
            const uint32_t pick = random() % (density * 2);
            b = pick == 0 ? pair[0] : pick == 1 ? pair[1] : static_cast<byte>(random());
            if (pick > 1 && (b == pair[0] || b == pair[1])) b = static_cast<byte>(b ^ 0x01);
            if (pick > 1 && (b == pair[0] || b == pair[1])) b = static_cast<byte>(b ^ 0x02);
        }
        const size_t offset = random() % 16;
        const size_t length = random() % (buffer.size() - offset + 1);
        const byte* from = buffer.data() + offset;
        const byte* end = from + length;
        SCOPED_TRACE(testing::Message() << "round " << round << " offset " << offset << " length " << length);
        ASSERT_EQ(FindEitherByte(from, end, pair[0], pair[1]) - from,
                  FindEitherBytePlain(from, end, pair[0], pair[1]) - from);
        const char* chars = reinterpret_cast<const char*>(from);
        ASSERT_EQ(FindEitherByte(chars, chars + length, static_cast<char>(pair[0]), static_cast<char>(pair[1])) - chars,
                  FindEitherBytePlain(from, end, pair[0], pair[1]) - from);
    }
}

}  // namespace
