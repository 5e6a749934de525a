/*
 * Compares HashFile's SHA-1 and MD5 digests of file ranges with those the system's digest tools
 * print for the same bytes cut out by dd. For each test the fixture writes 10000 pseudo-random
 * bytes, from a fixed seed, to a file in a temporary directory. HashFile and Oracle then read that
 * same file, so a difference points at how the range was read or hashed. The last test covers the
 * two failures, a file that is not there and a range beyond the end.
 */
#include "crypto/openssl/digests/HashFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "runtime/files/FileErrors.h"
#include "support/TestSupport.h"

using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

class HashFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeOpenSSL(false);  // as start-up does before any digest
        std::mt19937 random(20090305);
        std::string bytes(cLength, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        testsupport::WriteWholeFile(m_file, bytes);
    }

    // The digest of [from, from + count) by dd and the system's digest tool.
    std::string Oracle(const char* tool, uint32_t from, uint32_t count) const {
        // The two iflag settings make skip and count mean bytes; without them dd would count
        // blocks of 4096.
        std::string command = "dd if=" + ShellQuote(m_file) + " bs=4096 iflag=skip_bytes,count_bytes skip=" +
                              std::to_string(from) + " count=" + std::to_string(count) + " status=none | " + tool;
        testsupport::ProcessResult result = RunCommand(command);
        EXPECT_EQ(result.exitCode, 0);
        return result.output.substr(0, result.output.find(' '));
    }

    static constexpr uint32_t cLength = 10000;
    TempDir m_dir;
    // Built from m_dir, which must therefore stay declared before it.
    std::string m_file = m_dir / "download.part";
};

TEST_F(HashFileTest, RangesMatchDdAndSha1sum) {
    const FileLocation file(m_file.c_str());
    struct Row {
        uint32_t from;
        uint32_t to;
    };
    // Chunk edges of the reading loop (2048) and the file's ends.
    const Row rows[] = {{0, cLength}, {1, 2049}, {2047, 4097}, {4096, 4096}, {0, 1}, {9999, cLength}, {5000, 5001}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + "-" + std::to_string(row.to));
        EXPECT_EQ(HashFile(file, SHA1(), row.from, row.to).AsHexString(),
                  Oracle("sha1sum", row.from, row.to - row.from));
    }
}

TEST_F(HashFileTest, FromAnOffsetToTheEnd) {
    const FileLocation file(m_file.c_str());
    // The last start lies past the end: from 10005 the count is 0, so the digest of no bytes is
    // expected, not an error.
    const uint32_t froms[] = {0, 2048, 7777, cLength, cLength + 5};
    for (uint32_t from : froms) {
        SCOPED_TRACE(from);
        uint32_t count = from < cLength ? cLength - from : 0;
        EXPECT_EQ(HashFile(file, SHA1(), from).AsHexString(), Oracle("sha1sum", from, count));
    }
    EXPECT_EQ(HashFile(file, EVPInitializer::The().MD5(), 123).AsHexString(),
              Oracle("md5sum", 123, cLength - 123));
}

TEST_F(HashFileTest, ErrorsPass) {
    EXPECT_THROW(HashFile(FileLocation((m_dir / "missing").c_str()), SHA1(), 0), FileNotFoundError);
    EXPECT_THROW(HashFile(FileLocation(m_file.c_str()), SHA1(), 0, cLength + 1), FileReadingLoopEndOfFileError);
}

}  // namespace
