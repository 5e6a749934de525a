// The repair of a tree left open to others: the write bits of group and
// others go from what the process owns, nothing else is changed or entered,
// and an entry swapped for a link between its status and its opening (made
// deterministic through the file-system call table) changes nothing outside.
#include "runtime/files/TreeWriteAccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/files/FileSystemCalls.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr uid_t cNobody = 65534;

mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(0, lstat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

void MakeDirectory(const std::string& path, mode_t mode) {
    ASSERT_EQ(0, mkdir(path.c_str(), mode)) << path;
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

void MakeFile(const std::string& path, mode_t mode) {
    WriteWholeFile(path, "x");
    ASSERT_EQ(0, chmod(path.c_str(), mode)) << path;
}

TEST(TreeWriteAccess, OnlyWhatTheProcessOwnsLosesGroupAndOtherWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give entries to nobody";
    TempDir dir;
    const std::string tree = dir / "__ZIVData";
    MakeDirectory(tree, 0777);
    MakeDirectory(tree + "/site", 0775);
    MakeFile(tree + "/site/content", 0666);
    MakeFile(tree + "/site/setuid", 04757);
    MakeFile(tree + "/kept", 0640);
    MakeDirectory(tree + "/user", 0777);
    MakeFile(tree + "/user/own", 0666);
    ASSERT_EQ(0, chown((tree + "/user").c_str(), cNobody, cNobody));
    MakeDirectory(dir / "outside", 0777);
    ASSERT_EQ(0, symlink((dir / "outside").c_str(), (tree + "/link").c_str()));
    ASSERT_EQ(0, mkfifo((tree + "/fifo").c_str(), 0666));
    ASSERT_EQ(0, chmod((tree + "/fifo").c_str(), 0666));

    EXPECT_EQ(4u, TreeWriteAccess::RemoveOthersWriteAccess(tree.c_str()));
    const struct {
        std::string path;
        mode_t mode;
    } rows[] = {
        {tree, 0755},
        {tree + "/site", 0755},
        {tree + "/site/content", 0644},
        {tree + "/site/setuid", 04755},
        {tree + "/kept", 0640},
        {tree + "/user", 0777},  // nobody's: neither changed nor entered
        {tree + "/user/own", 0666},
        {dir / "outside", 0777},  // behind a link
        {tree + "/fifo", 0666},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.mode, ModeOf(row.path));
    }
    EXPECT_EQ(0u, TreeWriteAccess::RemoveOthersWriteAccess(tree.c_str())) << "nothing left to change";
    EXPECT_EQ(0u, TreeWriteAccess::RemoveOthersWriteAccess((tree + "/link").c_str())) << "a link is no root";
    EXPECT_EQ(0u, TreeWriteAccess::RemoveOthersWriteAccess((dir / "missing").c_str()));
}

std::string gSwapped;
std::string gTarget;

// The entry's status read, then the entry replaced by a link.
int SwappingFStatAt(int fd, const char* name, struct stat* status, int flags) {
    const int result = FileSystemCalls::Real().FStatAt(fd, name, status, flags);
    if (!gSwapped.empty() && gSwapped.ends_with(std::string("/") + name)) {
        EXPECT_EQ(0, unlink(gSwapped.c_str()));
        EXPECT_EQ(0, symlink(gTarget.c_str(), gSwapped.c_str()));
        gSwapped.clear();
    }
    return result;
}

TEST(TreeWriteAccess, AnEntrySwappedForALinkChangesNothingOutside) {
    TempDir dir;
    const std::string tree = dir / "tree";
    MakeDirectory(tree, 0755);
    MakeFile(tree + "/file", 0666);
    MakeFile(dir / "outside", 0666);
    gSwapped = tree + "/file";
    gTarget = dir / "outside";
    {
        FileSystemCallsOverride seam;
        seam.Calls().FStatAt = SwappingFStatAt;
        EXPECT_EQ(0u, TreeWriteAccess::RemoveOthersWriteAccess(tree.c_str()));
    }
    EXPECT_TRUE(gSwapped.empty()) << "the swap was made";
    EXPECT_EQ(0666u, ModeOf(dir / "outside"));
}

}  // namespace
