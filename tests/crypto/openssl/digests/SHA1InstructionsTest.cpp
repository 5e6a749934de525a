/*
 * Checks the SHA-1 made with the processor's SHA instructions against published vectors and
 * against OpenSSL's one-shot digest. Both sides are turned into hex by the same helper, so a
 * failure prints readable digests. Both tests first ask Present and skip where the processor lacks
 * the instructions.
 */
#include "crypto/openssl/digests/SHA1Instructions.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "crypto/openssl/OpenSSLSetup.h"

namespace {

std::string Hex(const byte* bytes, uint32_t length) { return OpenSSLHashValue(ConstData(bytes, length)).AsHexString(); }

std::string Instructions(ConstData bytes) {
    byte digest[SHA1Instructions::cDigestLength];
    SHA1Instructions::Digest(bytes, digest);
    return Hex(digest, SHA1Instructions::cDigestLength);
}

// OpenSSL's one-shot SHA-1, the oracle.
std::string EVPSHA1(ConstData bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.Start(), bytes.Length(), digest, &length, EVP_sha1(), nullptr), 1);
    return Hex(digest, length);
}

TEST(SHA1Instructions, StandardVectors) {
    if (!SHA1Instructions::Present()) GTEST_SKIP() << "no SHA extensions on this processor";
    struct Row {
        std::string data;
        const char* digest;
    };
    // The 56-character row is the shortest length whose padding needs a second block: 56 bytes,
    // one marker byte and an 8-byte length make 65, over 64. A million bytes are exactly 15625
    // blocks, so there the last block is padding only.
    const Row rows[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Row& row : rows) {
        // The cut keeps the million-character row from filling the trace.
        SCOPED_TRACE(row.data.substr(0, 20));
        EXPECT_EQ(Instructions(ConstData(row.data)), row.digest);
    }
}

// Every length around the one- and two-block tails, at every alignment of
// the start within 16 bytes, against OpenSSL; then random long lengths.
TEST(SHA1Instructions, AnyLengthAndAlignmentGivesOpenSSLsDigest) {
    if (!SHA1Instructions::Present()) GTEST_SKIP() << "no SHA extensions on this processor";
    InitializeOpenSSL(false);
    std::mt19937 random(56);
    // Offset and length reach at most 63 + 5000 = 5063, within the area.
    std::string area(6000, '\0');
    for (char& c : area) c = static_cast<char>(random());
    for (uint32_t offset = 0; offset < 16; ++offset) {
        // Up to 200 bytes passes the step from a one-block to a two-block tail, at 55 to 56 bytes,
        // several times: again at 119 to 120 and at 183 to 184.
        for (uint32_t length = 0; length <= 200; ++length) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            const ConstData bytes(area.data() + offset, length);
            ASSERT_EQ(Instructions(bytes), EVPSHA1(bytes));
        }
    }
    for (int i = 0; i < 200; ++i) {
        const uint32_t offset = random() % 64;
        const uint32_t length = random() % 5001;
        SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
        const ConstData bytes(area.data() + offset, length);
        ASSERT_EQ(Instructions(bytes), EVPSHA1(bytes));
    }
}

}  // namespace
