/*
 * Compares ChecksumReceiver's 32-bit checksum with results found in other ways: known check
 * values, a Python script, and a plain loop that looks up one table entry per byte. ChecksumOf
 * runs a whole string through Start, Receive and ReceiveEnd, while the static Advance functions
 * are called directly on a bare register. Data is also cut at different places, since the register
 * has to carry the state between parts. Random data comes from fixed seeds, so a failing case
 * repeats.
 */
#include "foundation/streams/ChecksumReceiver.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"

namespace {

using testsupport::HexLine;

uint32_t ChecksumOf(const std::string& data) {
    ChecksumReceiver receiver;
    StartReceiveAndEnd(receiver, ConstData(data));
    // Register gives the value before the final inversion, so that is applied here; Checksum, used
    // further down, already includes it.
    return receiver.Register() ^ 0xFFFFFFFF;
}

// The byte-table step exactly as described, one lookup per byte.
uint32_t ByteTableChecksum(const std::string& data) {
    const uint32_t* table = ChecksumReceiver::Table();
    uint32_t r = 0xFFFFFFFF;
    // The register's top byte XOR the data byte picks the entry, and the other three bytes move
    // up. For 0xFFFFFFFF and 'a' (0x61) the index is 0x9E. The bytes must be unsigned: a negative
    // char would be sign-extended and index outside the 256 entries.
    for (unsigned char b : data) r = table[(r >> 24) ^ b] ^ (r << 8);
    return r ^ 0xFFFFFFFF;
}

TEST(ChecksumReceiver, IsCrc32Bzip2) {
    EXPECT_EQ(ChecksumOf("123456789"), 0xFC891918u);  // the catalogue's check value
    // Without bytes the register keeps its start value 0xFFFFFFFF, which the final XOR turns into
    // 0.
    EXPECT_EQ(ChecksumOf(""), 0u);
    // Not zlib's reflected CRC-32, whose check value is 0xCBF43926.
    EXPECT_NE(ChecksumOf("123456789"),
              crc32(0, reinterpret_cast<const Bytef*>("123456789"), 9));
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("123456789"), 9), 0xCBF43926u);
}

TEST(ChecksumReceiver, AgreesWithABitwiseOracle) {
    std::mt19937 random(13);
    std::vector<std::string> inputs = {"a", "abc", std::string(1, '\0'), std::string(8, '\xff')};
    for (size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 1000u, 4097u}) {
        std::string input(length, '\0');
        for (char& c : input) c = static_cast<char>(random());
        inputs.push_back(input);
    }
    std::string requests;
    for (const std::string& input : inputs) requests += HexLine("crc", input);
    std::istringstream answers(testsupport::RunPython("oracles/codecs.py", {}, requests).output);
    for (const std::string& input : inputs) {
        std::string expected;
        std::getline(answers, expected);
        SCOPED_TRACE(input.size());
        EXPECT_EQ(ChecksumOf(input), std::stoul(expected, nullptr, 16));
    }
}

TEST(ChecksumReceiver, EightBytesAtATimeGivesTheByteTableValues) {
    std::mt19937 random(17);
    std::string data(5000, '\0');
    for (char& c : data) c = static_cast<char>(random());
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 4000u}) {
            SCOPED_TRACE(::testing::Message() << start << "+" << length);
            const std::string piece = data.substr(start, length);
            EXPECT_EQ(ChecksumOf(piece), ByteTableChecksum(piece));
        }
    }
}

// Folding (16-byte and 512-bit) and slicing against the byte table over
// random lengths, starts (the blocks' alignment) and splits, the lengths
// around the 64- and 256-byte least inputs and the 16- and 64-byte blocks
// where a fault would show first.
TEST(ChecksumReceiver, FoldingAndSlicingGiveTheByteTableValues) {
    std::mt19937 random(23);
    std::string data(70000, '\0');
    for (char& c : data) c = static_cast<char>(random());
    std::vector<size_t> lengths = {63,  64,  65,  79,  80,  127, 128, 129, 143, 191, 192, 255,
                                   256, 257, 271, 272, 319, 320, 383, 511, 512, 513, 767, 65536};
    for (int i = 0; i < 300; ++i) lengths.push_back(random() % 3000);
    SCOPED_TRACE(ChecksumReceiver::HasWideCarrylessMultiply() ? "with 512-bit carry-less multiplication"
                 : ChecksumReceiver::HasCarrylessMultiply()   ? "with carry-less multiplication"
                                                              : "slicing only");
    for (size_t length : lengths) {
        const size_t start = random() % 64;
        const size_t split = length ? random() % (length + 1) : 0;
        // A random start register checks the Advance functions as pure steps: they take and return
        // the raw register, with no start value or final inversion of their own.
        const uint32_t r = random();
        SCOPED_TRACE(::testing::Message() << start << "+" << length << " split at " << split);
        const std::string piece = data.substr(start, length);
        const ConstData whole(piece);
        uint32_t expected = r;
        for (unsigned char b : piece) expected = ChecksumReceiver::Table()[(expected >> 24) ^ b] ^ (expected << 8);
        EXPECT_EQ(ChecksumReceiver::AdvanceBySlicing(r, whole), expected);
        EXPECT_EQ(ChecksumReceiver::AdvanceByFolding(r, whole), expected);
        // The first part's result is the start register of the second, and the two steps must give
        // the same value as one pass over the whole.
        const uint32_t first = ChecksumReceiver::AdvanceByFolding(r, whole.Sub(0, static_cast<uint32_t>(split)));
        EXPECT_EQ(ChecksumReceiver::AdvanceByFolding(first, whole.From(static_cast<uint32_t>(split))), expected);
        // This runs whatever HasWideCarrylessMultiply reports, so the value has to be right on
        // processors without the instructions as well.
        EXPECT_EQ(ChecksumReceiver::AdvanceByWideFolding(r, whole), expected);
        const uint32_t wideFirst = ChecksumReceiver::AdvanceByWideFolding(r, whole.Sub(0, static_cast<uint32_t>(split)));
        EXPECT_EQ(ChecksumReceiver::AdvanceByWideFolding(wideFirst, whole.From(static_cast<uint32_t>(split))), expected);
        EXPECT_EQ(ChecksumOf(piece), ByteTableChecksum(piece));
    }
}

TEST(ChecksumReceiver, ChunkingDoesNotMatterAndStartResets) {
    std::string data(3000, '\0');
    std::mt19937 random(19);
    for (char& c : data) c = static_cast<char>(random());
    const uint32_t whole = ChecksumOf(data);
    ChecksumReceiver receiver;
    receiver.Receive(ConstData("earlier bytes"));
    // Start has to discard the register left by the earlier bytes; otherwise they would count in
    // the checksum.
    receiver.Start();
    // Steps run 1, 2 and so on up to 13, then 1 again. The comma order matters: done must grow by
    // the step just used before the step changes.
    for (size_t done = 0, step = 1; done < data.size(); done += step, step = step % 13 + 1) {
        receiver.Receive(ConstData(data.data() + done, static_cast<uint32_t>(std::min(step, data.size() - done))));
    }
    receiver.ReceiveEnd();
    EXPECT_EQ(receiver.Checksum(), whole);
}

TEST(ChecksumReceiver, TheTableIsBuiltOnceAndShared) {
    const uint32_t* table = ChecksumReceiver::Table();
    EXPECT_EQ(ChecksumReceiver::MakeTable(), table);
    EXPECT_EQ(ChecksumReceiver::Table(), table);
    EXPECT_EQ(table[0], 0u);
    // The entry for byte 1 starts as 1 << 24; seven shifts bring the bit to the top, and the
    // eighth drops it and XORs in the polynomial.
    EXPECT_EQ(table[1], ChecksumReceiver::cPolynomial);
    EXPECT_EQ(table[255], 0xB1F740B4u);
}

}  // namespace
