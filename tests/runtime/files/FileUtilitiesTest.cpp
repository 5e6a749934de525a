/*
 * Checks the functions that delete, create, copy, move, compare and name files and directories by
 * running them on small real trees and then looking at the disk. Refused operations are followed
 * by a look at what must have survived. Where permissions matter, a callback runs as an
 * unprivileged user and reports by its return value; where errors or the order of system calls
 * matter, replacement functions go into the call table through a FileSystemCallsOverride. These
 * functions share global counters and lists, which a test has to set before it uses them. Some
 * tests change the owner of files and therefore need the rights of root.
 */
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileUtilitiesPL.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/files/ReadFile.h"
#include "runtime/files/FileReplacingDataSink.h"
#include "runtime/files/FileAppendingDataSink.h"
#include "runtime/files/SetDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

FileLocation L(const std::string& path) { return FileLocation(path.c_str()); }

// Uses lstat, so a link reports its own mode. The mask keeps the set-ID and sticky bits next to
// the permissions and drops the file type.
mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

time_t MTimeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mtime;
}

// A scratch directory on the memory file system, for moves between file
// systems; removed with everything in it.
class ShmDir {
public:
    ShmDir() {
        // mkdtemp writes the final name into the array, which is why it is no string literal
        // pointer. If it fails, m_path stays empty, and that is how the other members know there
        // is no directory.
        char pattern[] = "/dev/shm/ziv-test-XXXXXX";
        if (mkdtemp(pattern)) m_path = pattern;
    }
    ~ShmDir() {
        // The check keeps a recursive removal from being run on an empty path.
        if (!m_path.empty()) testsupport::RunCommand("rm -rf " + testsupport::ShellQuote(m_path));
    }
    // Different device numbers mean different file systems, the case in which a rename fails with
    // EXDEV. If the other directory lies on the memory file system as well, the answer is false
    // and the test is skipped.
    bool Usable(const std::string& other) const {
        struct stat a, b;
        return !m_path.empty() && stat(m_path.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

class Utilities : public testing::Test {
protected:
    TempDir dir;
    std::string P(const char* name) { return dir / name; }
    // Puts a file on each of three levels, each with its own letter, so that a check can tell how
    // deep an operation went.
    void MakeTree(const std::string& root) {
        mkdir(root.c_str(), 0755);
        mkdir((root + "/sub").c_str(), 0755);
        mkdir((root + "/sub/deeper").c_str(), 0755);
        WriteWholeFile(root + "/top", "t");
        WriteWholeFile(root + "/sub/mid", "m");
        WriteWholeFile(root + "/sub/deeper/low", "l");
    }
};

TEST_F(Utilities, DeletingFiles) {
    // An empty location is reported like a missing file, not passed over.
    EXPECT_THROW(DeleteFile(FileLocation()), FileNotFoundError);
    EXPECT_THROW(DeleteFile(L(P("missing"))), FileNotFoundError);
    WriteWholeFile(P("f"), "x");
    DeleteFile(L(P("f")));
    EXPECT_FALSE(PathExists(P("f")));
}

TEST_F(Utilities, ForcingNonexistence) {
    // Unlike DeleteFile, this takes a missing name as success.
    ForceNonexistence(L(P("missing")));
    WriteWholeFile(P("f"), "x");
    ForceNonexistence(L(P("f")));
    EXPECT_FALSE(PathExists(P("f")));
    mkdir(P("empty").c_str(), 0755);
    ForceNonexistence(L(P("empty")));
    EXPECT_FALSE(PathExists(P("empty")));
    MakeTree(P("full"));
    // Only an empty directory is removed; one with entries is an error and keeps them.
    EXPECT_THROW(ForceNonexistence(L(P("full"))), FileIOError);
    EXPECT_TRUE(PathExists(P("full/top")));
    // Links go as links, whatever they point to, dangling ones too.
    symlink(P("full").c_str(), P("dirlink").c_str());
    // Following the link would have met the full directory and thrown, as above.
    ForceNonexistence(L(P("dirlink")));
    EXPECT_FALSE(PathExists(P("dirlink")));
    EXPECT_TRUE(PathExists(P("full/sub/mid")));
    symlink(P("nowhere").c_str(), P("dangling").c_str());
    ForceNonexistence(L(P("dangling")));
    EXPECT_FALSE(PathExists(P("dangling")));
    mkfifo(P("fifo").c_str(), 0600);
    // A fifo is left in place without an error, so a normal return does not prove that the name is
    // free.
    ForceNonexistence(L(P("fifo")));
    EXPECT_TRUE(PathExists(P("fifo")));
}

TEST_F(Utilities, DeletingAndCreatingDirectories) {
    EXPECT_THROW(DeleteDirectory(FileLocation()), DirectoryNotFoundError);
    EXPECT_THROW(DeleteDirectory(L(P("missing"))), FileItemError);
    WriteWholeFile(P("f"), "x");
    // The same plain file gives two different errors: for deletion it is not a directory, for
    // creation below it is a name already taken.
    EXPECT_THROW(DeleteDirectory(L(P("f"))), DirectoryNotFoundError);
    EXPECT_THROW(CreateDirectory(FileLocation()), DirectoryNotFoundError);
    EXPECT_THROW(CreateDirectory(L(P("f"))), FileExistsError);
    EXPECT_THROW(CreateDirectory(L(P("missing/d"))), FileNotFoundError);
    // The directory is made with full permissions and left to the mask: 0777 without 027 is 0750.
    // The mask belongs to the whole process, so the old one is put back at once.
    mode_t old = umask(027);
    CreateDirectory(L(P("d")));
    umask(old);
    EXPECT_EQ(ModeOf(P("d")), 0750u);
    EXPECT_THROW(CreateDirectory(L(P("d"))), FileExistsError);
    DeleteDirectory(L(P("d")));
    EXPECT_FALSE(PathExists(P("d")));
}

TEST_F(Utilities, ForcingDirectoryExistence) {
    EXPECT_THROW(ForceDirectoryExistence(FileLocation()), DirectoryNotFoundError);
    ForceDirectoryExistence(L(P("d")));
    ForceDirectoryExistence(L(P("d")));
    EXPECT_TRUE(FileUtilitiesPL::IsDirectory(L(P("d"))));
    WriteWholeFile(P("f"), "x");
    EXPECT_THROW(ForceDirectoryExistence(L(P("f"))), DirectoryNotFoundError);
    // Only the last component is made; the missing parent x is an error and is not created on the
    // way.
    EXPECT_THROW(ForceDirectoryExistence(L(P("x/y"))), FileNotFoundError);
    EXPECT_FALSE(PathExists(P("x")));
}

// Whole trees go, links inside them as links: what a link points at stays,
// also when it is a directory outside the tree.
TEST_F(Utilities, TreesDeletedWithoutFollowingLinks) {
    MakeTree(P("t"));
    MakeTree(P("outside"));
    // The links are asserted because without them the checks on the outside tree would pass
    // without showing anything.
    ASSERT_EQ(symlink(P("outside").c_str(), P("t/sub/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(P("outside/top").c_str(), P("t/filelink").c_str()), 0);
    FileUtilities::DeleteTree(L(P("t")));
    EXPECT_FALSE(PathExists(P("t")));
    // A removal empties the deepest directory first, so this file would be among the first to go
    // if the link were followed.
    EXPECT_EQ(ReadWholeFile(P("outside/sub/deeper/low")), "l");
    EXPECT_EQ(ReadWholeFile(P("outside/top")), "t");
    // A link given itself is removed as a link; a plain file is deleted;
    // nothing there is nothing to do.
    ASSERT_EQ(symlink(P("outside").c_str(), P("link").c_str()), 0);
    FileUtilities::DeleteTree(L(P("link")));
    EXPECT_FALSE(PathExists(P("link")));
    EXPECT_TRUE(PathExists(P("outside/sub/mid")));
    FileUtilities::DeleteTree(L(P("outside/top")));
    EXPECT_FALSE(PathExists(P("outside/top")));
    FileUtilities::DeleteTree(L(P("missing")));
}

// A directory and its missing parents are made, nothing at or above the
// stop directory is looked at.
TEST_F(Utilities, DirectoryTreesMade) {
    FileUtilities::ForceDirectoryTreeExistence(L(P("a/b/c")));
    EXPECT_TRUE(FileUtilitiesPL::IsDirectory(L(P("a/b/c"))));
    FileUtilities::ForceDirectoryTreeExistence(L(P("a/b/c")));
    WriteWholeFile(P("a/f"), "x");
    // A plain file stands where a parent directory is needed; it is neither replaced nor stepped
    // over.
    EXPECT_THROW(FileUtilities::ForceDirectoryTreeExistence(L(P("a/f/g"))), DirectoryNotFoundError);
    // With a stop that does not exist, the missing parent below it fails.
    EXPECT_THROW(FileUtilities::ForceDirectoryTreeExistence(L(P("s/x/y")), L(P("s"))), FileNotFoundError);
    EXPECT_FALSE(PathExists(P("s")));
    // This time the stop directory exists, so the missing x and then y are made below it.
    FileUtilities::ForceDirectoryTreeExistence(L(P("a/x/y")), L(P("a")));
    EXPECT_TRUE(FileUtilitiesPL::IsDirectory(L(P("a/x/y"))));
}

TEST_F(Utilities, DataTreeRemovalGuards) {
    MakeTree(P("__ZIVData"));
    // The path must contain a directory of the given name, or __ZIVData if the name is null. A
    // path with ".." is refused even where it leads back into the tree, and __ZIVData/sub is
    // refused as soon as the name asked for is another one.
    struct Row {
        std::string path;
        const char* dataName;
    } refused[] = {
        {"", nullptr},
        {P("__ZIVData/sub/.."), nullptr},
        {P("__ZIVData/../__ZIVData"), nullptr},
        {P("__ZIVData/sub"), "__Other"},
        {P("other"), nullptr},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.path);
        EXPECT_THROW(DeleteBelowDataDirectoryTree(L(row.path), row.dataName), DirectoryNotFoundError);
    }
    EXPECT_TRUE(PathExists(P("__ZIVData/sub/deeper/low")));
    // A missing directory is no error once the path has passed the name check; the equally missing
    // "other" above fails that check.
    DeleteBelowDataDirectoryTree(L(P("__ZIVData/missing")), nullptr);
    EXPECT_THROW(DeleteBelowDataDirectoryTree(L(P("__ZIVData/top")), nullptr), DirectoryNotFoundError);
    EXPECT_TRUE(PathExists(P("__ZIVData/top")));
    // The name is found without regard to case.
    DeleteBelowDataDirectoryTree(L(P("__ZIVData/sub")), "__zivdata");
    EXPECT_FALSE(PathExists(P("__ZIVData/sub")));
    EXPECT_TRUE(PathExists(P("__ZIVData/top")));
}

TEST_F(Utilities, DataTreeRemovalDeletesTheTreeAndNeverFollowsLinks) {
    MakeTree(P("__ZIVData"));
    MakeTree(P("outside"));
    // The links lie at different depths and point to a directory, a file and nothing, so each kind
    // is met during the removal.
    symlink(P("outside").c_str(), P("__ZIVData/sub/to-outside").c_str());
    symlink(P("outside/top").c_str(), P("__ZIVData/to-file").c_str());
    symlink(P("nowhere").c_str(), P("__ZIVData/sub/deeper/dangling").c_str());
    DeleteBelowDataDirectoryTree(L(P("__ZIVData/sub")), nullptr);
    EXPECT_FALSE(PathExists(P("__ZIVData/sub")));
    EXPECT_TRUE(PathExists(P("__ZIVData/top")));
    // The directory with the name itself may be the tree, not only something below it.
    DeleteBelowDataDirectoryTree(L(P("__ZIVData")), nullptr);
    EXPECT_FALSE(PathExists(P("__ZIVData")));
    for (const char* kept : {"outside/top", "outside/sub/mid", "outside/sub/deeper/low"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(PathExists(P(kept)));
    }
    // A link as the tree itself is not a directory.
    mkdir(P("__ZIVData").c_str(), 0755);
    symlink(P("outside").c_str(), P("__ZIVData/link").c_str());
    // DeleteTree would remove such a link as a link; here it is refused although the name check is
    // met.
    EXPECT_THROW(DeleteBelowDataDirectoryTree(L(P("__ZIVData/link")), nullptr), DirectoryNotFoundError);
    EXPECT_TRUE(PathExists(P("outside/top")));
    MakeTree(P("mine"));
    DeleteBelowDataDirectoryTree(L(P("mine")), "MINE");
    EXPECT_FALSE(PathExists(P("mine")));
}

TEST_F(Utilities, CopyingFiles) {
    WriteWholeFile(P("src"), "contents");
    // The first entry is the access time, the second the modification time. They differ so that a
    // mix-up of the two would show.
    struct timeval times[2] = {{1600000000, 0}, {1500000000, 0}};
    utimes(P("src").c_str(), times);
    CopyFile(L(P("src")), L(P("dst")));
    EXPECT_EQ(ReadWholeFile(P("dst")), "contents");
    EXPECT_EQ(MTimeOf(P("dst")), 1500000000);
    WriteWholeFile(P("other"), "x");
    EXPECT_THROW(CopyFile(L(P("other")), L(P("dst"))), FileExistsError);
    EXPECT_EQ(ReadWholeFile(P("dst")), "contents");
    ForceCopyFile(L(P("other")), L(P("dst")));
    EXPECT_EQ(ReadWholeFile(P("dst")), "x");
    EXPECT_THROW(CopyFile(L(P("missing")), L(P("new"))), FileItemError);
    mkdir(P("d").c_str(), 0755);
    // A directory as the source counts as a missing file, and the refusal leaves no empty target
    // behind.
    EXPECT_THROW(CopyFile(L(P("d")), L(P("new"))), FileNotFoundError);
    EXPECT_FALSE(PathExists(P("new")));
    // The last byte differs from the rest, so a copy that drops or repeats the end of a long file
    // is noticed.
    std::string big(200000, 'q');
    big[199999] = 'e';
    WriteWholeFile(P("big"), big);
    CopyFile(L(P("big")), L(P("bigcopy")));
    EXPECT_EQ(ReadWholeFile(P("bigcopy")), big);
}

TEST_F(Utilities, AForcedCopyDoesNotOverrideAReadOnlyMark) {
    WriteWholeFile(P("src"), "new");
    WriteWholeFile(P("locked"), "old");
    chmod(P("locked").c_str(), 0444);
    // The directory is opened to everybody, so the refusal can come only from the file's own mode
    // 0444.
    chmod(dir.Path().c_str(), 0777);
    const std::string src = P("src"), locked = P("locked");
    // Root is not held back by permission bits, so the copy has to be tried as another user. The
    // callback returns 0 for the expected refusal and 1 if the copy went through.
    int result = testsupport::RunAsUnprivileged([&]() -> int {
        try {
            ForceCopyFile(L(src), L(locked));
            return 1;
        } catch (const FilePermissionError&) {
            // The refusal the child expects.
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadWholeFile(P("locked")), "old");
}

TEST_F(Utilities, AForcedCopyOntoItselfIsRefusedAndKeepsTheFile) {
    // Every second path names the first file: emptying the target would
    // empty the source before a byte of it was read.
    mkdir(P("d").c_str(), 0755);
    WriteWholeFile(P("d/f"), "contents");
    ASSERT_EQ(link(P("d/f").c_str(), P("hard").c_str()), 0);
    ASSERT_EQ(symlink(P("d/f").c_str(), P("soft").c_str()), 0);
    // A comparison of path strings would miss the links and the spellings with dots. For the hard
    // link no path resolution helps either, since both names are equal in rank; only the identity
    // of the file tells.
    for (const std::string& same : {P("d/f"), P("hard"), P("d/../d/f"), P("d/./f"), P("soft")}) {
        SCOPED_TRACE(same);
        EXPECT_THROW(ForceCopyFile(L(P("d/f")), L(same)), FileCopyError);
        EXPECT_EQ(ReadWholeFile(P("d/f")), "contents");
        // Written anew so that one failing case does not spoil the ones after it. The next call
        // then tries the same pair in the other direction.
        WriteWholeFile(P("d/f"), "contents");
        EXPECT_THROW(ForceCopyFile(L(same), L(P("d/f"))), FileCopyError);
        EXPECT_EQ(ReadWholeFile(P("d/f")), "contents");
        WriteWholeFile(P("d/f"), "contents");
    }
    // Two files with the same content are not the same file.
    WriteWholeFile(P("twin"), "contents");
    ForceCopyFile(L(P("twin")), L(P("d/f")));
    EXPECT_EQ(ReadWholeFile(P("d/f")), "contents");
}

TEST_F(Utilities, DeletionNeedsOnlyTheDirectorysPermission) {
    mkdir(P("open").c_str(), 0777);
    // mkdir applies the creation mask to its mode, chmod does not, so this makes sure of the write
    // permission for others.
    chmod(P("open").c_str(), 0777);
    WriteWholeFile(P("open/locked"), "x");
    chmod(P("open/locked").c_str(), 0444);
    mkdir(P("closed").c_str(), 0755);
    WriteWholeFile(P("closed/f"), "x");
    chmod(P("closed/f").c_str(), 0666);
    const std::string locked = P("open/locked"), inClosed = P("closed/f");
    int result = testsupport::RunAsUnprivileged([&]() -> int {
        // Removing a name needs write permission on the directory, not on the file. So the 0444
        // file in the open directory goes, while the 0666 file in the 0755 directory stays.
        DeleteFile(L(locked));
        try {
            DeleteFile(L(inClosed));
            return 1;
        } catch (const FilePermissionError&) {
            // The refusal the child expects.
        }
        try {
            // Changing a mode is up to the owner, so this fails although everybody may write to
            // the file.
            SetFileReadOnly(L(inClosed), true);
            return 2;
        } catch (const FilePermissionError&) {
            // The refusal the child expects.
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(PathExists(P("open/locked")));
    EXPECT_TRUE(PathExists(P("closed/f")));
}

uint64_t gWrittenEnd = 0;
uint64_t gWrittenBytes = 0;
ssize_t DiscardingPWrite(int, const void*, size_t count, off_t offset) {
    gWrittenBytes += count;
    // Keeps the highest end reached. Together with the sum of the bytes it shows a copy that stops
    // early or writes a part twice.
    if (static_cast<uint64_t>(offset) + count > gWrittenEnd) gWrittenEnd = static_cast<uint64_t>(offset) + count;
    // Claims complete success, so the copy moves on as if the bytes had been stored.
    return static_cast<ssize_t>(count);
}

TEST_F(Utilities, AFileOfMoreThanTwoGibibytesIsCopiedInFull) {
    // Sparse; the copy's writes are counted, not stored. Past 2 GiB a signed
    // 32-bit count of the bytes still to copy is negative.
    const uint64_t length = (2ull << 30) + 5;
    {
        FileWritingPath big(P("big").c_str(), FileWritingPath::OpenNewFile(), AdviceFileTypes::Text());
        big.SetLength(length);
    }
    FileSystemCallsOverride seam;
    seam.Calls().PWrite = DiscardingPWrite;
    gWrittenEnd = gWrittenBytes = 0;
    // The length is 2147483653, which a signed 32-bit integer would hold as -2147483643. The copy
    // on disk does not get the data, so only the counters are checked.
    CopyFile(L(P("big")), L(P("copy")));
    EXPECT_EQ(gWrittenBytes, length);
    EXPECT_EQ(gWrittenEnd, length);
}

TEST_F(Utilities, MovingFiles) {
    WriteWholeFile(P("a"), "A");
    MoveFile(L(P("a")), L(P("b")));
    EXPECT_FALSE(PathExists(P("a")));
    EXPECT_EQ(ReadWholeFile(P("b")), "A");
    WriteWholeFile(P("c"), "C");
    // A plain rename would silently replace the target, so this refusal has to come from MoveFile
    // itself.
    EXPECT_THROW(MoveFile(L(P("c")), L(P("b"))), FileExistsError);
    EXPECT_EQ(ReadWholeFile(P("b")), "A");
    EXPECT_EQ(ReadWholeFile(P("c")), "C");
    EXPECT_THROW(MoveFile(FileLocation(), L(P("x"))), FileMoveError);
    EXPECT_THROW(MoveFile(L(P("c")), FileLocation()), FileMoveError);
    EXPECT_THROW(MoveFile(L(P("missing")), L(P("x"))), FileItemError);
    mkdir(P("d").c_str(), 0755);
    EXPECT_THROW(MoveFile(L(P("d")), L(P("x"))), FileNotFoundError);
}

// Names of the intercepted calls in the order they were made. The recording functions pass each
// call on, so the operation really takes place while it is watched.
std::vector<std::string> gCalls;
int RecordingRename(const char* from, const char* to) {
    gCalls.push_back("rename");
    return FileSystemCalls::Real().Rename(from, to);
}
int RecordingUnlink(const char* path) {
    gCalls.push_back("unlink");
    return FileSystemCalls::Real().Unlink(path);
}
int RecordingFSync(int fd) {
    gCalls.push_back("fsync");
    return FileSystemCalls::Real().FSync(fd);
}
int FailingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}
int gCrossDeviceRenames = 0;
// Refuses as many renames as the counter says, then lets them through. With a count of 1 the
// direct move fails and a copy is needed, while a later rename that puts a finished copy in place
// still works.
int CrossDeviceRename(const char* from, const char* to) {
    if (gCrossDeviceRenames > 0) {
        --gCrossDeviceRenames;
        errno = EXDEV;
        return -1;
    }
    return FileSystemCalls::Real().Rename(from, to);
}
ssize_t FullPWrite(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
}

TEST_F(Utilities, AForcedMoveReplacesTheTargetInOneRename) {
    WriteWholeFile(P("new"), "new");
    WriteWholeFile(P("target"), "old");
    {
        // The inner scope ends the override, so the failing rename does not reach the second half
        // of the test.
        FileSystemCallsOverride seam;
        seam.Calls().Rename = FailingRename;
        EXPECT_THROW(ForceMoveFile(L(P("new")), L(P("target"))), FileIOError);
    }
    EXPECT_EQ(ReadWholeFile(P("target")), "old");
    EXPECT_EQ(ReadWholeFile(P("new")), "new");
    FileSystemCallsOverride seam;
    seam.Calls().Rename = RecordingRename;
    seam.Calls().Unlink = RecordingUnlink;
    seam.Calls().FSync = RecordingFSync;
    gCalls.clear();
    ForceMoveFile(L(P("new")), L(P("target")));
    // The order is the point: the data is forced to disk before the name changes, or a crash could
    // leave the target's name on incomplete content. No unlink appears, since deleting the target
    // first would leave a moment without any target.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fsync", "rename"}));
    EXPECT_EQ(ReadWholeFile(P("target")), "new");
    EXPECT_FALSE(PathExists(P("new")));
    WriteWholeFile(P("fresh"), "f");
    ForceMoveFile(L(P("fresh")), L(P("absent")));
    EXPECT_EQ(ReadWholeFile(P("absent")), "f");
    mkdir(P("d").c_str(), 0755);
    WriteWholeFile(P("x"), "x");
    // A directory is not replaced, even by the forced move.
    EXPECT_THROW(ForceMoveFile(L(P("x")), L(P("d"))), DirectoryFoundError);
    EXPECT_THROW(ForceMoveFile(L(P("missing")), L(P("y"))), FileNotFoundError);
    // An empty source is a missing one; an empty target is refused as by MoveFile.
    EXPECT_THROW(ForceMoveFile(FileLocation(), L(P("y"))), FileNotFoundError);
    EXPECT_THROW(ForceMoveFile(L(P("x")), FileLocation()), FileMoveError);
    EXPECT_THROW(ForceMoveFile(L(P("d")), L(P("y"))), FileNotFoundError);
    EXPECT_EQ(ReadWholeFile(P("x")), "x");
}

TEST_F(Utilities, MovesAcrossFileSystems) {
    ShmDir shm;
    if (!shm.Usable(dir.Path())) GTEST_SKIP() << "no second file system";
    WriteWholeFile(shm / "a", "from memory");
    struct timeval times[2] = {{1600000000, 0}, {1500000000, 0}};
    utimes((shm / "a").c_str(), times);
    MoveFile(L(shm / "a"), L(P("a")));
    EXPECT_FALSE(PathExists(shm / "a"));
    EXPECT_EQ(ReadWholeFile(P("a")), "from memory");
    EXPECT_EQ(MTimeOf(P("a")), 1500000000);
    WriteWholeFile(shm / "private", "secret");
    chmod((shm / "private").c_str(), 0600);
    MoveFile(L(shm / "private"), L(P("private")));
    EXPECT_EQ(ModeOf(P("private")), 0600u);
    // Removed so that the listing at the end shows only the two names it expects.
    unlink(P("private").c_str());
    WriteWholeFile(shm / "b", "replacement");
    WriteWholeFile(P("target"), "old");
    // The old target keeps its default mode, so the 0600 found after the move must come from the
    // source.
    chmod((shm / "b").c_str(), 0600);
    ForceMoveFile(L(shm / "b"), L(P("target")));
    EXPECT_FALSE(PathExists(shm / "b"));
    EXPECT_EQ(ReadWholeFile(P("target")), "replacement");
    EXPECT_EQ(ModeOf(P("target")), 0600u);
    auto leftovers = testsupport::RunCommand("ls " + testsupport::ShellQuote(dir.Path()));
    // The exact listing also shows that no temporary name of the copy is left.
    EXPECT_EQ(leftovers.output, "a\ntarget\n");
}

TEST_F(Utilities, InjectedCrossDeviceMoves) {
    WriteWholeFile(P("a"), "AAA");
    FileSystemCallsOverride seam;
    seam.Calls().Rename = CrossDeviceRename;
    gCrossDeviceRenames = 1;
    MoveFile(L(P("a")), L(P("b")));
    // A counter back at 0 proves that the rename was tried and refused, so the content can only
    // have arrived by copying.
    EXPECT_EQ(gCrossDeviceRenames, 0);
    EXPECT_FALSE(PathExists(P("a")));
    EXPECT_EQ(ReadWholeFile(P("b")), "AAA");
    // A copy that fails keeps the source and leaves no partial target.
    seam.Calls().PWrite = FullPWrite;
    gCrossDeviceRenames = 1;
    EXPECT_THROW(MoveFile(L(P("b")), L(P("c"))), FileDiskFullError);
    EXPECT_EQ(ReadWholeFile(P("b")), "AAA");
    EXPECT_FALSE(PathExists(P("c")));
    WriteWholeFile(P("target"), "old");
    gCrossDeviceRenames = 1;
    EXPECT_THROW(ForceMoveFile(L(P("b")), L(P("target"))), FileDiskFullError);
    // The old content outlives the full disk because the copy is not written into the target
    // directly.
    EXPECT_EQ(ReadWholeFile(P("target")), "old");
    EXPECT_EQ(ReadWholeFile(P("b")), "AAA");
    auto leftovers = testsupport::RunCommand("ls " + testsupport::ShellQuote(dir.Path()));
    EXPECT_EQ(leftovers.output, "b\ntarget\n");
    seam.Calls().PWrite = FileSystemCalls::Real().PWrite;
    // The copy keeps what the rename would have kept: mode and modification time.
    chmod(P("b").c_str(), 0604);
    struct timeval times[2] = {{1600000000, 0}, {1500000000, 0}};
    utimes(P("b").c_str(), times);
    gCrossDeviceRenames = 1;
    ForceMoveFile(L(P("b")), L(P("target")));
    EXPECT_EQ(ReadWholeFile(P("target")), "AAA");
    EXPECT_FALSE(PathExists(P("b")));
    struct stat moved;
    ASSERT_EQ(stat(P("target").c_str(), &moved), 0);
    // Others may read but the group may not, a mode that does not come out of the usual creation
    // masks by chance.
    EXPECT_EQ(moved.st_mode & 07777, 0604u);
    EXPECT_EQ(MTimeOf(P("target")), 1500000000);
}

struct OwnerAndMode {
    uid_t owner;
    gid_t group;
    mode_t mode;
    // Compares all three members, so one expectation covers owner, group and mode.
    bool operator==(const OwnerAndMode&) const = default;
};

OwnerAndMode OwnerAndModeOf(const std::string& path) {
    // Zeroed first, so that a failing lstat leads to a plain mismatch and not to a comparison of
    // undefined values.
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

using Move = void (*)(const FileLocation&, const FileLocation&);
// Both functions go through the same checks; the names serve only the failure messages.
const std::pair<const char*, Move> cMoves[] = {{"MoveFile", MoveFile}, {"ForceMoveFile", ForceMoveFile}};

std::vector<mode_t> gCreationModes;
int CreationRecordingOpen(const char* path, int flags, mode_t mode) {
    // The mode argument has a meaning only when a file may be created, so other opens are not
    // recorded. What is kept is the mode asked for, before the creation mask is applied.
    if (flags & O_CREAT) gCreationModes.push_back(mode);
    return FileSystemCalls::Real().Open(path, flags, mode);
}

// A move across file systems is a copy, and the copy must be as private as
// the renamed file would be: the file-creation mask must not decide, and
// nobody may open the copy while it is more open than the source.
TEST_F(Utilities, ACrossDeviceMoveKeepsTheOwnerAndMode) {
    const uid_t cOther = 65534;
    FileSystemCallsOverride seam;
    seam.Calls().Rename = CrossDeviceRename;
    seam.Calls().Open = CreationRecordingOpen;
    gCreationModes.clear();
    const mode_t cModes[] = {0600, 0640, 0604, 0755, 02750, 04711};
    for (auto [name, move] : cMoves) {
        for (mode_t mode : cModes) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
            WriteWholeFile(P("source"), "secret");
            ASSERT_EQ(chown(P("source").c_str(), cOther, cOther), 0);
            // Set after the owner, because a change of owner can clear the set-user-ID and
            // set-group-ID bits that 04711 and 02750 need.
            ASSERT_EQ(chmod(P("source").c_str(), mode), 0);
            gCrossDeviceRenames = 1;
            move(L(P("source")), L(P("moved")));
            EXPECT_EQ(gCrossDeviceRenames, 0);
            EXPECT_FALSE(PathExists(P("source")));
            EXPECT_EQ(ReadWholeFile(P("moved")), "secret");
            // The copy is made by the user running the test, so the other owner shows that it was
            // given away and that the special bits were set afterwards or kept.
            EXPECT_EQ(OwnerAndModeOf(P("moved")), (OwnerAndMode{cOther, cOther, mode}));
            unlink(P("moved").c_str());
        }
    }
    // Every copy was made readable by its maker alone.
    EXPECT_EQ(gCreationModes, std::vector<mode_t>(std::size(cMoves) * std::size(cModes), 0600));
    // A user who may not give the file away keeps the mode, without the
    // set-user-ID and set-group-ID bits a new owner must not inherit.
    chmod(dir.Path().c_str(), 0777);
    // Plain strings taken before the callbacks run, so that these need not build paths themselves.
    const std::string source = P("source"), moved = P("moved");
    for (auto [name, move] : cMoves) {
        SCOPED_TRACE(name);
        WriteWholeFile(source, "root's");
        chmod(source.c_str(), 06755);
        gCrossDeviceRenames = 1;
        // The source belongs to the user running the test, and the unprivileged one cannot give a
        // file to that user. The copy therefore stays its own, and 06755 becomes 0755. The named
        // capture makes an ordinary variable of the structured binding, which not every compiler
        // lets a lambda capture directly.
        int result = testsupport::RunAsUnprivileged([&, move = move]() -> int {
            move(L(source), L(moved));
            return OwnerAndModeOf(moved) == OwnerAndMode{cOther, cOther, 0755} ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(PathExists(source));
        EXPECT_EQ(ReadWholeFile(moved), "root's");
        unlink(moved.c_str());
    }
}

// Every open of the layer is checked as it is made; the descriptors it
// returns are checked again with fcntl.
std::vector<std::string> gInheritableOpens;
// Without this count an empty list of complaints could also mean that no open came through here at
// all.
int gOpensSeen = 0;
int CloseOnExecCheckingOpen(const char* path, int flags, mode_t mode) {
    ++gOpensSeen;
    int fd = FileSystemCalls::Real().Open(path, flags, mode);
    // The flag must be part of the open itself: if it were set afterwards, a program started by
    // another thread in between would inherit the descriptor. A failed open has no descriptor to
    // ask, so there only the flag is checked.
    if (!(flags & O_CLOEXEC) || (fd >= 0 && !(fcntl(fd, F_GETFD) & FD_CLOEXEC))) gInheritableOpens.push_back(path);
    return fd;
}

TEST_F(Utilities, EveryDescriptorTheLayerOpensIsCloseOnExec) {
    WriteWholeFile(P("a"), "contents");
    FileSystemCallsOverride seam;
    seam.Calls().Open = CloseOnExecCheckingOpen;
    gInheritableOpens.clear();
    gOpensSeen = 0;
    CopyFile(L(P("a")), L(P("b")));
    ForceCopyFile(L(P("a")), L(P("b")));
    // The content travels from b over c and d back to a, so each kind of move gets its source from
    // the step before.
    ForceMoveFile(L(P("b")), L(P("c")));
    seam.Calls().Rename = CrossDeviceRename;
    gCrossDeviceRenames = 1;
    MoveFile(L(P("c")), L(P("d")));
    gCrossDeviceRenames = 1;
    ForceMoveFile(L(P("d")), L(P("a")));
    EXPECT_TRUE(FileUtilities::SameFileContent(L(P("a")), L(P("a"))));
    FileItem(L(P("a"))).Checksum();
    FileReplacingDataSink replacing;
    StartReceiveAndEnd(replacing(L(P("a")), L(P("a")), AdviceFileTypes::Text()), ConstData("new"));
    FileAppendingDataSink appending;
    StartReceiveAndEnd(appending(L(P("a")), AdviceFileTypes::Text()), ConstData("+"));
    std::string received;
    class Collect : public DataReceiver {
    public:
        explicit Collect(std::string& into) : m_into(into) {}
        using DataReceiver::Receive;
        // The data comes in chunks, so each call appends to the string owned by the test.
        void Receive(ConstData data) override { m_into += MakeString(data); }

    private:
        std::string& m_into;
    } collect(received);
    ReadFile(L(P("a")), collect, 0);
    EXPECT_EQ(received, "new+");
    EXPECT_GT(gOpensSeen, 10);
    EXPECT_EQ(gInheritableOpens, std::vector<std::string>{});
}

TEST_F(Utilities, DiskUsageInKibibytes) {
    WriteWholeFile(P("a"), std::string(1000, 'a'));
    WriteWholeFile(P("b"), std::string(1100, 'b'));
    MakeTree(P("sub"));
    WriteWholeFile(P("sub/huge"), std::string(5000, 'h'));
    // The sum counts, not the single file: 1000 + 1100 = 2100 bytes are 2 KiB, while rounding each
    // file would give 3 upwards or 1 downwards. With the 5000 bytes in sub the result would be 6,
    // so subdirectories are left out.
    EXPECT_EQ(DiskUsage(L(dir.Path())), 2u);
    EXPECT_EQ(DiskUsage(FileLocation()), 0u);
    EXPECT_EQ(DiskUsage(L(P("missing"))), 0u);
}

TEST_F(Utilities, ReadOnlyMarks) {
    WriteWholeFile(P("f"), "x");
    chmod(P("f").c_str(), 0444);
    mode_t old = umask(022);
    EXPECT_EQ(FileUtilities::FileCreationMask(), 022u);
    // The result is the new state, not the previous one: the file was read-only before this call.
    EXPECT_FALSE(SetFileReadOnly(L(P("f")), false));
    EXPECT_EQ(ModeOf(P("f")), 0644u);
    umask(077);
    EXPECT_FALSE(SetFileReadOnly(L(P("f")), false));
    // Write permission comes back as the mask allows, 0666 without 077. The group and others lose
    // their read permission with it.
    EXPECT_EQ(ModeOf(P("f")), 0600u);
    EXPECT_TRUE(SetFileReadOnly(L(P("f")), true));
    EXPECT_EQ(ModeOf(P("f")), 0400u);
    // The mask was read, not changed.
    EXPECT_EQ(umask(old), 077u);
    EXPECT_FALSE(SetFileReadOnly(FileLocation(), true));
    EXPECT_THROW(SetFileReadOnly(L(P("missing")), true), FileNotFoundError);
}

TEST_F(Utilities, DirectoryNames) {
    EXPECT_STREQ(DirectoryName(L("/a/b")).FullPathName(), "/a");
    // Neither the root nor the current directory is spelled out: a name directly under "/" and a
    // name without a slash both give an empty location.
    EXPECT_STREQ(DirectoryName(L("/a")).FullPathName(), "");
    EXPECT_STREQ(DirectoryName(L("plain")).FullPathName(), "");
    EXPECT_STREQ(FileUtilitiesPL::GetParentDirectory(L("/x/y/z")).FullPathName(), "/x/y");
}

TEST_F(Utilities, TemporaryNamesBesideALocation) {
    // For a directory the name lies inside it, for a file, as below, beside it. Only a name is
    // chosen; nothing is created.
    FileLocation inDir = FileUtilities::LocationForTemporaryFile(L(dir.Path()));
    std::string name = inDir.Name();
    EXPECT_EQ(name.rfind("__a_big", 0), 0u);
    EXPECT_STREQ(DirectoryName(inDir).FullPathName(), dir.Path().c_str());
    EXPECT_FALSE(PathExists(inDir.FullPathName()));
    WriteWholeFile(P("near"), "x");
    FileLocation beside = FileUtilities::LocationForTemporaryFile(L(P("near")));
    EXPECT_STREQ(DirectoryName(beside).FullPathName(), dir.Path().c_str());
    EXPECT_NE(std::string(beside.Name()), name);
    // Names in use are passed over.
    unsigned next = std::stoul(std::string(beside.Name()).substr(7)) + 1;
    // The digits after the seven characters of the prefix count up by one for each name. If the
    // last one was __a_big5, this takes __a_big6, and the next answer has to be __a_big7.
    WriteWholeFile(P(("__a_big" + std::to_string(next)).c_str()), "taken");
    FileLocation skipped = FileUtilities::LocationForTemporaryFile(L(P("near")));
    EXPECT_EQ(std::string(skipped.Name()), "__a_big" + std::to_string(next + 1));
}

TEST_F(Utilities, SameFileContent) {
    // Two missing files count as equal, a missing and an existing one do not.
    EXPECT_TRUE(FileUtilities::SameFileContent(L(P("m1")), L(P("m2"))));
    std::string bytes(5000, 'x');
    WriteWholeFile(P("a"), bytes);
    EXPECT_FALSE(FileUtilities::SameFileContent(L(P("a")), L(P("m1"))));
    WriteWholeFile(P("b"), bytes);
    EXPECT_TRUE(FileUtilities::SameFileContent(L(P("a")), L(P("b"))));
    bytes.back() = 'y';
    WriteWholeFile(P("c"), bytes);
    EXPECT_FALSE(FileUtilities::SameFileContent(L(P("a")), L(P("c"))));
    // The file c is the exact beginning of d, so a comparison that stops at the shorter end would
    // call them equal.
    WriteWholeFile(P("d"), bytes + "z");
    EXPECT_FALSE(FileUtilities::SameFileContent(L(P("c")), L(P("d"))));
}

TEST_F(Utilities, ConfinedSubLocations) {
    // Each ".." takes back one component but stops at the base: in "a/../../b" the first removes
    // a, the second finds nothing left, and b lands in /s. Backslashes separate like slashes,
    // empty and "." components vanish, and "..." is an ordinary name.
    struct Row {
        const char* relative;
        const char* expected;
    } rows[] = {
        {"a/b/../c", "/s/a/c"}, {"../../etc/x", "/s/etc/x"}, {"/etc/x", "/s/etc/x"}, {"a\\b", "/s/a/b"},
        {"./.", "/s"},          {"", "/s"},                  {"a//b/", "/s/a/b"},    {"...", "/s/..."},
        {"a/../../b", "/s/b"},  {"..\\..\\x", "/s/x"},       {"a/b/c/../../d", "/s/a/d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.relative);
        EXPECT_STREQ(MakeSafeSubLocation(L("/s"), row.relative).FullPathName(), row.expected);
    }
    EXPECT_STREQ(MakeSafeSubLocation(L("/s"), Stringy("x/../y")).FullPathName(), "/s/y");
    // A null path is taken like an empty one and gives the base itself.
    EXPECT_STREQ(MakeSafeSubLocation(L("/s"), static_cast<const char*>(nullptr)).FullPathName(), "/s");
}

TEST_F(Utilities, WorkingDirectories) {
    FileLocation start = FileUtilitiesPL::GetCurrentDirectory();
    ASSERT_STRNE(start.FullPathName(), "");
    {
        SetDirectory guard(dir.Path().c_str());
        EXPECT_STREQ(FileUtilitiesPL::GetCurrentDirectory().FullPathName(), dir.Path().c_str());
        guard.Reset();
        EXPECT_EQ(FileUtilitiesPL::GetCurrentDirectory(), start);
        // Changed by hand after the Reset. The check after the scope finds this directory still
        // set, so a guard that was reset does not go back a second time.
        EXPECT_TRUE(FileUtilitiesPL::SetCurrentDirectory(L(dir.Path())));
    }
    EXPECT_STREQ(FileUtilitiesPL::GetCurrentDirectory().FullPathName(), dir.Path().c_str());
    EXPECT_TRUE(FileUtilitiesPL::SetCurrentDirectory(start));
    {
        SetDirectory guard(dir.Path().c_str());
        // Entering a missing directory raises no exception. The guards are destroyed in reverse
        // order, and the outer one still leads back to the start.
        SetDirectory nowhere(P("missing").c_str());
    }
    EXPECT_EQ(FileUtilitiesPL::GetCurrentDirectory(), start);
    EXPECT_FALSE(FileUtilitiesPL::SetCurrentDirectory(L(P("missing"))));
}

TEST_F(Utilities, NamedFilesAtALocation) {
    // An absolute name wins over the location; a relative one is joined to it.
    EXPECT_STREQ(FileUtilitiesPL::GetNamedFileAtLocation(Stringy("/abs/x"), L("/d")).FullPathName(), "/abs/x");
    EXPECT_STREQ(FileUtilitiesPL::GetNamedFileAtLocation(Stringy("rel/x"), L("/d")).FullPathName(), "/d/rel/x");
}

TEST_F(Utilities, RecursiveDeletionRemovesLinksAsLinks) {
    MakeTree(P("tree"));
    MakeTree(P("outside"));
    symlink(P("outside").c_str(), P("tree/sub/link").c_str());
    symlink(P("outside/top").c_str(), P("tree/filelink").c_str());
    symlink(P("nowhere").c_str(), P("tree/sub/deeper/dangling").c_str());
    // Empties all levels but keeps the directory itself, which the next call then removes.
    FileUtilitiesPL::MakeDirectoryEmpty(L(P("tree")));
    EXPECT_TRUE(PathExists(P("tree")));
    EXPECT_EQ(testsupport::RunCommand("ls -A " + testsupport::ShellQuote(P("tree"))).output, "");
    FileUtilitiesPL::RecursivelyDeleteDirectory(L(P("tree")));
    EXPECT_FALSE(PathExists(P("tree")));
    for (const char* kept : {"outside/top", "outside/sub/mid", "outside/sub/deeper/low"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(PathExists(P(kept)));
    }
}

TEST_F(Utilities, RecursiveCopyingCopiesLinksAsLinks) {
    MakeTree(P("from"));
    MakeTree(P("outside"));
    symlink(P("outside").c_str(), P("from/sub/link").c_str());
    symlink("nowhere", P("from/dangling").c_str());
    mkdir(P("to").c_str(), 0755);
    // Copies what is in the directory, not the directory: from/top becomes to/top.
    FileUtilitiesPL::RecursivelyCopyDirectoryContents(L(P("from")), L(P("to")));
    EXPECT_EQ(ReadWholeFile(P("to/top")), "t");
    EXPECT_EQ(ReadWholeFile(P("to/sub/mid")), "m");
    EXPECT_EQ(ReadWholeFile(P("to/sub/deeper/low")), "l");
    struct stat status;
    // lstat is needed here, since stat would follow the link and report the directory behind it.
    ASSERT_EQ(lstat(P("to/sub/link").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    char target[4096] = {};
    // readlink adds no terminating null; the zeroed array and the byte held back supply it.
    ASSERT_GT(readlink(P("to/sub/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), P("outside"));
    ASSERT_EQ(lstat(P("to/dangling").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // On the second run the names exist already and the copy is refused instead of overwriting
    // them.
    EXPECT_THROW(FileUtilitiesPL::RecursivelyCopyDirectoryContents(L(P("from")), L(P("to"))), FileExistsError);
}

TEST_F(Utilities, RandomUnusedNames) {
    std::regex shape("tmp[A-Z]{8}");
    FileLocation first = FileUtilitiesPL::GetTemporaryFileLocation(L(dir.Path()));
    EXPECT_TRUE(std::regex_match(std::string(first.Name()), shape)) << first.Name();
    EXPECT_STREQ(DirectoryName(first).FullPathName(), dir.Path().c_str());
    EXPECT_FALSE(PathExists(first.FullPathName()));
    WriteWholeFile(P("f"), "moved");
    // The refused move leaves the source in place, which the successful move below relies on.
    EXPECT_THROW(FileUtilitiesPL::MoveToUnusedLocationInDirectory(L(P("f")), L(P("missing"))), FileIOError);
    mkdir(P("d").c_str(), 0755);
    FileUtilitiesPL::MoveToUnusedLocationInDirectory(L(P("f")), L(P("d")));
    EXPECT_FALSE(PathExists(P("f")));
    auto listing = testsupport::RunCommand("ls " + testsupport::ShellQuote(P("d")));
    // The pattern must match the whole listing, newline included, so the directory holds exactly
    // one entry.
    EXPECT_TRUE(std::regex_match(listing.output, std::regex("tmp[A-Z]{8}\n"))) << listing.output;
}

}  // namespace
