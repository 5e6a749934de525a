#include "runtime/files/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

FileLocation L(const std::string& path) { return FileLocation(path.c_str()); }

// Directory iteration has no fixed order, so the names are sorted. Comparing the full listing also
// reveals a temporary file left behind.
std::vector<std::string> Listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The faults: each entry of the table fails once its countdown reaches zero,
// with the chosen error number; the calls before it go through.
int gCountdown = 0;
// Placed in errno by the failing call; EmptyPWrite does not use it, as a write of zero bytes sets
// no error.
int gError = 0;
// Fires once. With a countdown of 1 the first call sees 1 and passes, the second sees 0 and fails,
// leaving -1, and later calls stop at the first test without counting further. The counter is
// shared, so just one failing function should be installed at a time.
bool Fails() { return gCountdown >= 0 && gCountdown-- == 0; }

int FailingOpen(const char* path, int flags, mode_t mode) {
    // The comma expression sets errno first and then returns -1, as a failing system call does.
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().Open(path, flags, mode);
}
int FailingFChMod(int fd, mode_t mode) {
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().FChMod(fd, mode);
}
int FailingFChOwn(int fd, uid_t owner, gid_t group) {
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().FChOwn(fd, owner, group);
}
ssize_t FailingPWrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().PWrite(fd, buffer, count, offset);
}
// Reports success with nothing stored, which the writer has to recognise without help from errno.
ssize_t EmptyPWrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (Fails()) return 0;
    return FileSystemCalls::Real().PWrite(fd, buffer, count, offset);
}
int FailingFSync(int fd) {
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().FSync(fd);
}
int FailingFStat(int fd, struct stat* status) {
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().FStat(fd, status);
}
int FailingClose(int fd) {
    if (Fails()) {
        // The descriptor is really closed before the failure is reported, so the test leaks none.
        // The error number is set afterwards because the real call could change errno.
        FileSystemCalls::Real().Close(fd);
        return errno = gError, -1;
    }
    return FileSystemCalls::Real().Close(fd);
}
int FailingRename(const char* from, const char* to) {
    if (Fails()) return errno = gError, -1;
    return FileSystemCalls::Real().Rename(from, to);
}
// Counters for the three kinds of flush: one file, a whole file system, and below the data of one
// file. Tests set them to zero before use.
int gFileFlushes = 0;
int gFileSystemFlushes = 0;
int CountingFSync(int fd) {
    ++gFileFlushes;
    return FileSystemCalls::Real().FSync(fd);
}
int CountingSyncFS(int fd) {
    ++gFileSystemFlushes;
    return FileSystemCalls::Real().SyncFS(fd);
}
// Fails on each call without the countdown. Its signature also fits FDataSync, where a later test
// installs it.
int FailingSyncFS(int) { return errno = EIO, -1; }
int gDataFlushes = 0;
int CountingFDataSync(int fd) {
    ++gDataFlushes;
    return FileSystemCalls::Real().FDataSync(fd);
}
// One byte per call, so the writer must carry on after partial writes.
ssize_t OneBytePWrite(int fd, const void* buffer, size_t count, off_t offset) {
    return FileSystemCalls::Real().PWrite(fd, buffer, count > 0 ? 1 : 0, offset);
}

class Replacement : public testing::Test {
protected:
    void SetUp() override {
        WriteWholeFile(target, "old content");
        // Set explicitly so that the creation mask has no say in the mode that the tests expect to
        // be kept.
        chmod(target.c_str(), 0640);
    }
    // Replaces the target through "target.tmp" with the content in two writes.
    void Replace(const std::string& content, const FileReplacementPermissions& permissions = {}) {
        // Local on purpose: if a step throws, the object is destroyed on the way out, and that
        // removes the temporary file.
        FileReplacement replacement;
        replacement.Begin(L(target), L(temporary), permissions);
        // Two writes let a fault hit the second alone. "new content" is split into 5 and 6 bytes;
        // for "x" the first half is empty, so an empty write must work as well.
        replacement << ConstData(content.substr(0, content.size() / 2));
        replacement << ConstData(content.substr(content.size() / 2));
        replacement.Commit();
    }

    // Must stay ahead of the two paths, which are built from it, as members are initialised in the
    // order they are declared.
    TempDir dir;
    std::string target = dir / "target";
    // Lies in the target's own directory, because a rename works just within one file system.
    std::string temporary = dir / "target.tmp";
};

TEST_F(Replacement, ReplacesWholeAndKeepsTheModeOfTheOldFile) {
    Replace("new content, longer than the old");
    EXPECT_EQ(ReadWholeFile(target), "new content, longer than the old");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target"});

    // Shorter content leaves no tail of the old one.
    Replace("x");
    EXPECT_EQ(ReadWholeFile(target), "x");

    FileSystemCallsOverride seam;
    // A byte-wise write must still produce the complete content.
    seam.Calls().PWrite = OneBytePWrite;
    Replace("written a byte at a time");
    EXPECT_EQ(ReadWholeFile(target), "written a byte at a time");
}

TEST_F(Replacement, TheModeComesFromTheModelOrTheDefault) {
    struct stat model = {};
    model.st_mode = S_IFREG | 0604;
    // The model names our own user and group, so no change of owner is asked for and the mode
    // alone is under test.
    model.st_uid = geteuid();
    model.st_gid = getegid();
    Replace("from the model", {.model = &model});
    // The old file had 0640, so 0604 shows that a given model takes precedence over it.
    EXPECT_EQ(ModeOf(target), 0604u);

    std::string fresh = dir / "fresh";
    // There is no old file to take a mode from here, so newFileMode applies.
    FileReplacement::ReplaceWith(L(fresh), L(fresh + ".tmp"), ConstData("new"), {.newFileMode = 0600});
    EXPECT_EQ(ReadWholeFile(fresh), "new");
    EXPECT_EQ(ModeOf(fresh) & 0077, 0u) << "a stated default is never widened";
}

int gModeChanges = 0;
int CountingFChMod(int fd, mode_t mode) {
    ++gModeChanges;
    return FileSystemCalls::Real().FChMod(fd, mode);
}

TEST_F(Replacement, EveryModeOfTheOldFileIsKeptWhateverTheCreationMask) {
    // The last three carry setuid, setgid and sticky, and 0444 lacks even the owner's write bit.
    // With the four masks this makes 44 combinations.
    const mode_t modes[] = {0644, 0600, 0640, 0604, 0755, 0444, 0700, 0666, 04755, 02750, 01777};
    const mode_t masks[] = {022, 077, 0, 027};
    FileSystemCallsOverride seam;
    seam.Calls().FChMod = CountingFChMod;
    for (mode_t mask : masks) {
        for (mode_t mode : modes) {
            SCOPED_TRACE(testing::Message() << std::oct << "mode " << mode << " mask " << mask);
            ASSERT_EQ(chmod(target.c_str(), mode), 0);
            // The mask is in force just during the replacement and is put back before the checks.
            const mode_t old = umask(mask);
            gModeChanges = 0;
            Replace("kept");
            umask(old);
            EXPECT_EQ(ModeOf(target), mode);
            EXPECT_EQ(ReadWholeFile(target), "kept");
            // A file created with the old bits is not changed again.
            if (mode == 0600 && mask == 077) {
                // Mask 077 takes nothing from 0600, so creating the file already gives the right
                // bits and no FChMod is due.
                EXPECT_EQ(gModeChanges, 0);
            }
        }
    }
}

TEST_F(Replacement, TheOwnerOfTheOldFileIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file away needs root";
    constexpr uid_t cNobody = 65534;
    ASSERT_EQ(chown(target.c_str(), cNobody, cNobody), 0);
    Replace("given away");
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, cNobody);
    EXPECT_EQ(status.st_gid, cNobody);
    // Giving the file to another owner must not cost it its mode.
    EXPECT_EQ(ModeOf(target), 0640u);
}

TEST_F(Replacement, AStaleOrPlantedTemporaryIsRemovedNotFollowed) {
    WriteWholeFile(temporary, "left by a save that died");
    Replace("one");
    EXPECT_EQ(ReadWholeFile(target), "one");

    std::string victim = dir / "victim";
    WriteWholeFile(victim, "not to be written");
    // Opening this name for writing in the ordinary way would follow the link and overwrite the
    // victim. The listing below shows that the link went and the victim stayed.
    ASSERT_EQ(symlink(victim.c_str(), temporary.c_str()), 0);
    Replace("two");
    EXPECT_EQ(ReadWholeFile(target), "two");
    EXPECT_EQ(ReadWholeFile(victim), "not to be written");
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"target", "victim"}));

    // What cannot be removed is never written through.
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
    // A directory cannot be unlinked like a file, so the name stays taken and the replacement
    // refuses to begin.
    EXPECT_THROW(Replace("three"), FileExistsError);
    EXPECT_EQ(ReadWholeFile(target), "two");
}

TEST_F(Replacement, EveryFailingStepKeepsTheOldFileAndLeavesNoTemporaryFile) {
    if (geteuid() != 0) GTEST_SKIP() << "the owner step runs only where the file can be given away";
    // The owner differs from ours, so the owner step runs too.
    constexpr uid_t cNobody = 65534;
    ASSERT_EQ(chown(target.c_str(), cNobody, cNobody), 0);
    // One fault per row: install puts the failing function into the table, countdown is the number
    // of its calls that pass first, and expected judges the exception. Lambdas without captures
    // convert to these plain function pointers.
    struct Row {
        const char* step;
        void (*install)(FileSystemCalls&);
        int countdown;
        int error;
        bool (*expected)(const FileIOError&);
    };
    auto any = [](const FileIOError&) { return true; };
    // A countdown of 1 picks the second call of a kind: the second half of the content, or the
    // status check before the rename. Both ENOSPC and a write that stores nothing must surface as
    // FileDiskFullError.
    const Row rows[] = {
        {"open", [](FileSystemCalls& c) { c.Open = FailingOpen; }, 0, EACCES,
         [](const FileIOError& e) { return dynamic_cast<const FilePermissionError*>(&e) != nullptr; }},
        {"fchown", [](FileSystemCalls& c) { c.FChOwn = FailingFChOwn; }, 0, EIO, any},
        {"fchmod", [](FileSystemCalls& c) { c.FChMod = FailingFChMod; }, 0, EIO, any},
        {"first write", [](FileSystemCalls& c) { c.PWrite = FailingPWrite; }, 0, ENOSPC,
         [](const FileIOError& e) { return dynamic_cast<const FileDiskFullError*>(&e) != nullptr; }},
        {"second write", [](FileSystemCalls& c) { c.PWrite = FailingPWrite; }, 1, EIO, any},
        {"write storing nothing", [](FileSystemCalls& c) { c.PWrite = EmptyPWrite; }, 0, 0,
         [](const FileIOError& e) { return dynamic_cast<const FileDiskFullError*>(&e) != nullptr; }},
        {"fsync", [](FileSystemCalls& c) { c.FSync = FailingFSync; }, 0, EIO, any},
        {"fstat of the new file", [](FileSystemCalls& c) { c.FStat = FailingFStat; }, 0, EIO, any},
        {"fstat before the rename", [](FileSystemCalls& c) { c.FStat = FailingFStat; }, 1, EIO, any},
        {"close", [](FileSystemCalls& c) { c.Close = FailingClose; }, 0, EIO, any},
        {"rename", [](FileSystemCalls& c) { c.Rename = FailingRename; }, 0, EXDEV, any},
    };
    // Each row must leave the target untouched, and the next row relies on that, since the old
    // file is not set up again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        // Made anew for each row so that one row's fault does not carry over into the next.
        FileSystemCallsOverride seam;
        row.install(seam.Calls());
        gCountdown = row.countdown;
        gError = row.error;
        try {
            Replace("new content");
            ADD_FAILURE() << "no exception";
        } catch (const FileIOError& error) {
            EXPECT_TRUE(row.expected(error)) << error.what();
        }
        // A step that was never called would leave the countdown at 0 or above, and the row would
        // prove nothing.
        EXPECT_EQ(gCountdown, -1) << "the fault was reached";
        EXPECT_EQ(ReadWholeFile(target), "old content");
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"target"});
    }
}

TEST_F(Replacement, WhatNeedNotFailTheReplacementDoesNot) {
    FileSystemCallsOverride seam;
    // Without the right to give the file away the new file stays ours, its
    // bits still those of the old file.
    seam.Calls().FChOwn = FailingFChOwn;
    gCountdown = 0;
    gError = EPERM;
    struct stat model = {};
    model.st_mode = S_IFREG | 0600;
    // A different user id makes the owner step necessary; EPERM from it is tolerated, whereas EIO
    // from the same call ends the replacement in the test above.
    model.st_uid = geteuid() + 1;
    model.st_gid = getegid();
    Replace("kept private", {.model = &model});
    EXPECT_EQ(ReadWholeFile(target), "kept private");
    EXPECT_EQ(ModeOf(target), 0600u);
    // Put back before the countdown is armed again, since the failing FChOwn would draw on the
    // same counter.
    seam.Calls().FChOwn = FileSystemCalls::Real().FChOwn;

    // The directory flush comes after the rename: the new file is in place.
    seam.Calls().FSync = FailingFSync;
    // The first FSync flushes the new file and passes; the second is for the directory and fails.
    gCountdown = 1;
    gError = EIO;
    Replace("directory not flushed");
    EXPECT_EQ(gCountdown, -1) << "the directory flush was reached";
    EXPECT_EQ(ReadWholeFile(target), "directory not flushed");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target"});
}

TEST_F(Replacement, ADeferredReplacementWaitsForTheFlushOfItsFileSystem) {
    FileSystemCallsOverride seam;
    seam.Calls().FSync = CountingFSync;
    seam.Calls().SyncFS = CountingSyncFS;
    gFileFlushes = gFileSystemFlushes = 0;
    FileReplacement replacement;
    replacement.Begin(L(target), L(temporary));
    replacement << ConstData("deferred");
    // The new content is visible under the target's name at once, but no FSync has been made;
    // flushing is left to a later call by the user of the class.
    replacement.Commit(FileReplacementFlush::Deferred);
    EXPECT_EQ(ReadWholeFile(target), "deferred");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target"});
    EXPECT_EQ(gFileFlushes, 0);

    // One call covers the file system that holds the given location, here named by the directory.
    FileUtilities::FlushFileSystem(L(dir.Path()));
    EXPECT_EQ(gFileSystemFlushes, 1);
    EXPECT_THROW(FileUtilities::FlushFileSystem(L(dir / "missing")), FileNotFoundError);
    seam.Calls().SyncFS = FailingSyncFS;
    EXPECT_THROW(FileUtilities::FlushFileSystem(L(target)), FileIOError);
}

// The flush of one file of a deferred batch: its data only, never the
// whole file system, and its failures map like every other call's.
TEST_F(Replacement, ADeferredFileIsFlushedOnItsOwn) {
    FileSystemCallsOverride seam;
    seam.Calls().FSync = CountingFSync;
    seam.Calls().SyncFS = CountingSyncFS;
    seam.Calls().FDataSync = CountingFDataSync;
    gFileFlushes = gFileSystemFlushes = gDataFlushes = 0;
    FileReplacement replacement;
    replacement.Begin(L(target), L(temporary));
    replacement << ConstData("deferred");
    replacement.Commit(FileReplacementFlush::Deferred);

    FileUtilities::FlushFileData(L(target));
    EXPECT_EQ(gDataFlushes, 1);
    EXPECT_EQ(gFileFlushes, 0);
    EXPECT_EQ(gFileSystemFlushes, 0);
    EXPECT_THROW(FileUtilities::FlushFileData(L(dir / "missing")), FileNotFoundError);
    // The earlier flush succeeded, so this failure shows the error mapping alone and the content
    // stays as committed.
    seam.Calls().FDataSync = FailingSyncFS;
    EXPECT_THROW(FileUtilities::FlushFileData(L(target)), FileIOError);
    EXPECT_EQ(ReadWholeFile(target), "deferred");
}

TEST_F(Replacement, AnAbandonedReplacementLeavesNothing) {
    {
        FileReplacement replacement;
        replacement.Begin(L(target), L(temporary));
        replacement << ConstData("half");
        EXPECT_TRUE(replacement.IsUnderWay());
        // Content reaches the temporary file with the write itself and does not wait for Commit.
        EXPECT_EQ(ReadWholeFile(temporary), "half");
    }
    // Leaving the block destroyed the replacement uncommitted, which removes the temporary file
    // and keeps the old content.
    EXPECT_EQ(ReadWholeFile(target), "old content");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"target"});

    FileReplacement replacement;
    // Writing and committing both need a Begin first.
    EXPECT_THROW(replacement << ConstData("x"), FileNotOpenError);
    EXPECT_THROW(replacement.Commit(), FileNotOpenError);
    replacement.Begin(L(target), L(temporary));
    // Committing without a write is allowed and leaves the target empty.
    replacement.Commit();
    EXPECT_EQ(ReadWholeFile(target), "");
    EXPECT_THROW(replacement.Commit(), FileNotOpenError) << "a replacement commits once";
    // A later writer that reuses the temporary name is not disturbed by the
    // finished replacement going away.
    WriteWholeFile(temporary, "another writer's");
    // After a commit the object no longer owns the temporary name, so Abandon must not remove
    // whatever is found there now.
    replacement.Abandon();
    EXPECT_EQ(ReadWholeFile(temporary), "another writer's");
}

}  // namespace
