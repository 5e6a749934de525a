/*
 * Compares SHA1Digest, which gives lowercase hexadecimal text, with fixed vectors and with the
 * openssl command run on the same bytes.
 */
#include "foundation/bytes/SHA1Digest.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

// Published test vectors, and bytes with NULs and high bits whose digest the
// openssl command computes.
TEST(SHA1Digest, KnownVectors) {
    const struct {
        std::string input;
        const char* expected;
    } rows[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(SHA1Digest(ConstData(row.input)), row.expected);
    }
}

TEST(SHA1Digest, AgreesWithOpenSSLOnBinaryBytes) {
    std::string bytes;
    // 37 is odd, so i * 37 modulo 256 passes through all 256 byte values before repeating, NUL
    // included.
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
    const testsupport::ProcessResult openssl = testsupport::RunCommand("openssl sha1 -r", bytes);
    ASSERT_EQ(openssl.exitCode, 0);
    // With -r the digest comes first on the line, and a SHA-1 digest is 40 hexadecimal digits.
    EXPECT_EQ(SHA1Digest(ConstData(bytes)), openssl.output.substr(0, 40));
}

}  // namespace
