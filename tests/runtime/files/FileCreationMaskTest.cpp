// The file layer reads the process's file-creation mask without ever setting
// it: setting it to read it would let other threads create world-writable
// files in the meantime. This program replaces umask for everything linked
// into it, so any call the layer makes is counted.
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWritingPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "support/TestSupport.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int> gUmaskCalls{0};

}  // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
    if (gCounting) ++gUmaskCalls;
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(FileCreationMask, ReadWithoutBeingSet) {
    testsupport::TempDir dir;
    const std::string file = dir / "f";
    testsupport::WriteWholeFile(file, "x");
    chmod(file.c_str(), 0444);
    mode_t old = umask(027);
    gUmaskCalls = 0;
    gCounting = true;
    EXPECT_EQ(FileUtilities::FileCreationMask(), 027u);
    EXPECT_FALSE(SetFileReadOnly(FileLocation(file.c_str()), false));
    EXPECT_TRUE(SetFileReadOnly(FileLocation(file.c_str()), true));
    EXPECT_FALSE(SetFileReadOnly(FileLocation(file.c_str()), false));
    CreateDirectory(FileLocation((dir / "d").c_str()));
    { FileWritingPath made((dir / "n").c_str(), FileWritingPath::OpenNewFile(), AdviceFileTypes::Text()); }
    gCounting = false;
    umask(old);
    EXPECT_EQ(gUmaskCalls, 0);
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(ModeOf(dir / "d"), 0750u);
    EXPECT_EQ(ModeOf(dir / "n"), 0640u);
}

}  // namespace

namespace {

// A program's start-up sets the mask once, through the layer, and what the
// layer reads afterwards is that mask: new entries get nothing it takes away.
TEST(FileCreationMask, SetAtStartUpAndReadBack) {
    testsupport::TempDir dir;
    const mode_t old = umask(0);
    gUmaskCalls = 0;
    gCounting = true;
    FileUtilities::SetFileCreationMask(022);
    gCounting = false;
    EXPECT_EQ(gUmaskCalls, 1);
    EXPECT_EQ(FileUtilities::FileCreationMask(), 022u);
    CreateDirectory(FileLocation((dir / "d").c_str()));
    { FileWritingPath made((dir / "n").c_str(), FileWritingPath::OpenNewFile(), AdviceFileTypes::Text()); }
    umask(old);
    EXPECT_EQ(ModeOf(dir / "d"), 0755u);
    EXPECT_EQ(ModeOf(dir / "n"), 0644u);
}

}  // namespace
