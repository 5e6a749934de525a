/*
 * Checks FileItem::Checksum by pointing an item at a file in a temporary directory with TryToGet,
 * then comparing the result with a fixed value or with an independent Python calculation.
 */
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using testsupport::WriteWholeFile;

class FileChecksums : public testing::Test {
protected:
    void Make(const char* name, const std::string& bytes = "") { WriteWholeFile(dir / name, bytes); }
    testsupport::TempDir dir;
};

TEST_F(FileChecksums, ChecksumOfContents) {
    Make("empty");
    Make("digits", "123456789");
    std::string big(5000, 'z');
    Make("big", big);
    FileItem empty;
    empty.TryToGet(FileLocation((dir / "empty").c_str()));
    // With no input bytes the CRC register keeps its initial 0xFFFFFFFF, and the final XOR with
    // 0xFFFFFFFF leaves 0.
    EXPECT_EQ(empty.Checksum(), 0u);
    FileItem digits;
    digits.TryToGet(FileLocation((dir / "digits").c_str()));
    // The catalogue's check value of CRC-32/BZIP2.
    EXPECT_EQ(digits.Checksum(), 0xFC891918u);
    auto oracle = testsupport::RunPython("oracles/crc32_bzip2.py", {dir / "big"});
    ASSERT_EQ(oracle.exitCode, 0);
    FileItem bigItem;
    bigItem.TryToGet(FileLocation((dir / "big").c_str()));
    EXPECT_EQ(bigItem.Checksum(), std::stoul(oracle.output));
}

TEST_F(FileChecksums, AMissingFileCannotBeRead) {
    FileItem missing;
    // TryToGet is expected to return normally here; the absence shows up only as an exception from
    // Checksum.
    missing.TryToGet(FileLocation((dir / "missing").c_str()));
    EXPECT_THROW(missing.Checksum(), FileNotFoundError);
}

}  // namespace
