/*
 * Checks how files are opened, sized, read and written through path objects that own a descriptor,
 * and through the readers, writers, receiver and chunk loops that work on top of them. Readers and
 * writers can share one path because each keeps a position of its own. Faults and call counts come
 * from free functions placed in the system call table with FileSystemCallsOverride. Their state
 * lives in globals that a test sets before the calls it wants to steer, and calls they let through
 * go to Real(). Results are mostly confirmed by reading the file back with ReadWholeFile.
 */
#include "runtime/files/FileDataReceiver.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

// Handed to the openers that may create a file; those that open just an existing one take no type.
const FileType cText = AdviceFileTypes::Text();

// Close-on-exec belongs to the descriptor and not to the open file, hence F_GETFD and not F_GETFL.
bool IsCloseOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
// EXPECT is used because ASSERT returns without a value and cannot stand in a function that
// returns one.
mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// Byte i is 'A' + i % 26, so a slice read from a slightly wrong offset differs from the expected
// one: offset 95 holds 'R' (95 % 26 = 17), offset 96 holds 'S'.
std::string Hundred() {
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>('A' + i % 26);
    return bytes;
}

class FilePaths : public testing::Test {
protected:
    TempDir dir;
    // Returns a temporary string, so a c_str() taken from it is valid until the end of the full
    // expression. Code that needs the text longer keeps a copy, as the permission test does.
    std::string Path(const char* name) { return dir / name; }
};

// Without the flag, a program started through exec would inherit the open file. The one writing
// path goes through four openers with no Close() between them, so reopening is exercised too.
TEST_F(FilePaths, EveryOpenerGivesACloseOnExecDescriptor) {
    WriteWholeFile(Path("old"), "abc");
    FileReadingPath reading(Path("old").c_str());
    EXPECT_TRUE(IsCloseOnExec(reading.Descriptor()));
    FileWritingPath writing;
    writing.OpenExisting(Path("old").c_str());
    EXPECT_TRUE(IsCloseOnExec(writing.Descriptor()));
    writing.OpenNew(Path("new").c_str(), cText);
    EXPECT_TRUE(IsCloseOnExec(writing.Descriptor()));
    writing.OpenExistingOrNew(Path("either").c_str(), cText);
    EXPECT_TRUE(IsCloseOnExec(writing.Descriptor()));
    writing.OpenNewOrAsNew(Path("old").c_str(), cText);
    EXPECT_TRUE(IsCloseOnExec(writing.Descriptor()));
}

TEST_F(FilePaths, OpenersKeepMakeOrEmpty) {
    WriteWholeFile(Path("old"), "abc");
    EXPECT_THROW(FileWritingPath(Path("old").c_str(), FileWritingPath::OpenNewFile(), cText), FileExistsError);
    EXPECT_THROW(FileWritingPath(Path("missing").c_str(), FileWritingPath::OpenExistingFile()), FileNotFoundError);
    // A failed OpenExistingFile must not leave an empty file behind.
    EXPECT_FALSE(testsupport::PathExists(Path("missing")));
    { FileWritingPath kept(Path("old").c_str(), FileWritingPath::OpenExistingFileOrNewFile(), cText); }
    // The braces end the path object before the content is read back.
    EXPECT_EQ(ReadWholeFile(Path("old")), "abc");
    { FileWritingPath kept(Path("old").c_str(), FileWritingPath::OpenExistingFile()); }
    EXPECT_EQ(ReadWholeFile(Path("old")), "abc");
    { FileWritingPath emptied(Path("old").c_str(), FileWritingPath::OpenNewFileOrAsNewFile(), cText); }
    EXPECT_EQ(ReadWholeFile(Path("old")), "");
    { FileWritingPath made(Path("made").c_str(), FileWritingPath::OpenExistingFileOrNewFile(), cText); }
    EXPECT_TRUE(testsupport::PathExists(Path("made")));
    EXPECT_THROW(FileReadingPath(Path("missing").c_str()), FileNotFoundError);
    // A missing directory on the way counts as a file not found; a plain file used as a directory,
    // below, gives DirectoryNotFoundError.
    EXPECT_THROW(FileReadingPath(Path("missing/x").c_str()), FileNotFoundError);
    WriteWholeFile(Path("plain"), "");
    EXPECT_THROW(FileReadingPath(Path("plain/x").c_str()), DirectoryNotFoundError);
}

TEST_F(FilePaths, NewFilesAreCreatedWithModeSixSixSixLessTheMask) {
    // The mask is process-wide, so it is put back right after the file is made. 0666 without the
    // bits of 027 leaves 0640.
    mode_t old = umask(027);
    { FileWritingPath made(Path("f").c_str(), FileWritingPath::OpenNewFile(), cText); }
    umask(old);
    EXPECT_EQ(ModeOf(Path("f")), 0640u);
}

TEST_F(FilePaths, ReadingRefusesEverythingButRegularFiles) {
    // One file is spelt three ways, so comparing the text of the path would not be enough to
    // refuse it.
    const char* refused[] = {"/proc/kmsg", "/proc//kmsg", "/proc/self/../kmsg", "/dev/null", "/dev/zero"};
    for (const char* path : refused) {
        struct stat status;
        // Paths that this system does not have are passed over.
        if (stat(path, &status) != 0) continue;
        SCOPED_TRACE(path);
        EXPECT_THROW(FileReadingPath{path}, FileIOError);
    }
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading would block without a writer.
    EXPECT_THROW(FileReadingPath(Path("fifo").c_str()), FileIOError);
    ASSERT_EQ(symlink("/proc/kmsg", Path("link").c_str()), 0);
    EXPECT_THROW(FileReadingPath(Path("link").c_str()), FileIOError);
    // The system lets a directory be opened for reading, so the refusal has to come from a check
    // of the file type.
    ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
    EXPECT_THROW(FileReadingPath(Path("dir").c_str()), FileIOError);
    // A writing path is not held to this rule.
    FileWritingPath devNull("/dev/null", FileWritingPath::OpenExistingFile());
    EXPECT_TRUE(devNull.IsOpen());
}

// Counts Open calls that pass through the table; tests reset it after installing CountingOpen.
int gOpenCalls = 0;
int CountingOpen(const char* path, int flags, mode_t mode) {
    ++gOpenCalls;
    return FileSystemCalls::Real().Open(path, flags, mode);
}

TEST_F(FilePaths, TheKernelLogIsRefusedBeforeItIsOpened) {
    struct stat status;
    if (stat("/proc/kmsg", &status) != 0) GTEST_SKIP() << "no kernel log here";
    FileSystemCallsOverride seam;
    seam.Calls().Open = CountingOpen;
    gOpenCalls = 0;
    EXPECT_THROW(FileReadingPath("/proc/kmsg"), FileIOError);
    // The exception alone would not show this, since a refusal after the open has the same type.
    // Zero calls prove that the check came first.
    EXPECT_EQ(gOpenCalls, 0);
}

// A path its caller looked at: what the look found is refused without an
// open; what it found regular is still checked once open.
TEST_F(FilePaths, APathLookedAtIsJudgedByTheLookAndAgainOnceOpen) {
    WriteWholeFile(Path("plain"), "text");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    struct stat regular;
    struct stat fifo;
    ASSERT_EQ(stat(Path("plain").c_str(), &regular), 0);
    ASSERT_EQ(stat(Path("fifo").c_str(), &fifo), 0);
    {
        FileSystemCallsOverride seam;
        seam.Calls().Open = CountingOpen;
        gOpenCalls = 0;
        // The status deliberately belongs to another file: "plain" is regular, but the look says
        // FIFO. The refusal therefore comes from the status passed in.
        EXPECT_THROW(FileReadingPath(Path("plain").c_str(), fifo), FileIOError);
        EXPECT_EQ(gOpenCalls, 0);
        FileReadingPath opened(Path("plain").c_str(), regular);
        EXPECT_EQ(gOpenCalls, 1);
        EXPECT_EQ(opened.Length(), 4u);
    }
    // Swapped for a FIFO since the look: refused after the open, which does
    // not wait for a writer.
    EXPECT_THROW(FileReadingPath(Path("fifo").c_str(), regular), FileIOError);
}

TEST_F(FilePaths, LengthOfAClosedPathThrows) {
    FileReadingPath closed;
    EXPECT_THROW(closed.Length(), FileNotOpenError);
    WriteWholeFile(Path("f"), "abc");
    FileReadingPath open(Path("f").c_str());
    EXPECT_EQ(open.Length(), 3u);
    open.Close();
    EXPECT_FALSE(open.IsOpen());
    EXPECT_THROW(open.Length(), FileNotOpenError);
    // Closing a second time does nothing and does not throw.
    open.Close();
}

// Refuses just the seek that finds the length; other seeks go through.
off_t RefusingSeekToEnd(int fd, off_t offset, int whence) {
    if (whence == SEEK_END) {
        errno = EINVAL;
        return -1;
    }
    return FileSystemCalls::Real().LSeek(fd, offset, whence);
}

TEST_F(FilePaths, AFileThatCannotSeekToItsEndHasNoLength) {
    WriteWholeFile(Path("f"), "abc");
    // Opened before the seek is replaced, so the failure meets Length() and not the opening.
    FileReadingPath path(Path("f").c_str());
    {
        FileSystemCallsOverride seam;
        seam.Calls().LSeek = RefusingSeekToEnd;
        EXPECT_EQ(path.Length(), FileReadingPath::cNoLength);
    }
    // Remembered: it keeps having no length.
    EXPECT_EQ(path.Length(), FileReadingPath::cNoLength);
    // A reader then asks the file itself whether bytes remain.
    FileReader reader(path, 0);
    std::string got;
    // With one byte per read, Unfinished() is asked before each of the three bytes and once more
    // at the end, where it must say no without a known length.
    while (reader.Unfinished()) {
        byte one[1];
        reader >> Data(one, 1u);
        got += static_cast<char>(one[0]);
    }
    EXPECT_EQ(got, "abc");
    EXPECT_TRUE(reader.Finished());
}

TEST_F(FilePaths, SetLengthGrowsWithZerosAndShrinks) {
    WriteWholeFile(Path("f"), "abcd");
    FileWritingPath path(Path("f").c_str(), FileWritingPath::OpenExistingFile());
    path.SetLength(10);
    // The explicit count of 10 is needed because a string built from the literal alone would stop
    // at the first zero byte.
    EXPECT_EQ(ReadWholeFile(Path("f")), std::string("abcd\0\0\0\0\0\0", 10));
    path.SetLength(2);
    EXPECT_EQ(ReadWholeFile(Path("f")), "ab");
    path.SetLength(2);
    EXPECT_EQ(ReadWholeFile(Path("f")), "ab");
    path.SetLength(0);
    EXPECT_EQ(path.Length(), 0u);
}

// Five bytes remain at position 95. A Data target must be filled completely, so asking for 10
// throws, but the five bytes are delivered and the position moves to 100. A Buffer accepts less
// and records 5 as its used length.
TEST_F(FilePaths, PositionedReadsAtTheEnd) {
    WriteWholeFile(Path("f"), Hundred());
    FileReadingPath path(Path("f").c_str());
    FileReader reader(path, 95);
    byte span[10] = {};
    EXPECT_THROW(reader >> Data(span, 10u), EndOfFileError);
    EXPECT_EQ(reader.Position(), 100u);
    EXPECT_EQ(ConstData(span, 5u), ConstData(Hundred().substr(95)));
    reader.SetPosition(95);
    Buffer cursor(Data(span, 10u));
    reader >> cursor;
    EXPECT_EQ(cursor.UsedLength(), 5u);
    EXPECT_EQ(reader.Position(), 100u);
    EXPECT_TRUE(reader.Finished());
    // At the very end a Buffer just stays empty, and the empty Data below asks for nothing, so
    // neither throws.
    Buffer atEnd(Data(span, 10u));
    reader >> atEnd;
    EXPECT_EQ(atEnd.UsedLength(), 0u);
    reader >> Data();
}

TEST_F(FilePaths, ReadersAndWritersShareAPathWithTheirOwnPositions) {
    FileWritingPath path(Path("f").c_str(), FileWritingPath::OpenNewFile(), cText);
    FileWriter head(path, 0);
    FileWriter tail(path, 6);
    // Written first, at offset 6, which leaves a gap that the six bytes of "hello " then fill
    // exactly. The readers run in reverse order too, so a position shared through the path would
    // show.
    tail << ConstData("world");
    head << ConstData("hello ");
    FileReader first(path, 0);
    FileReader second(path, 6);
    byte a[5], b[5];
    second >> Data(b, 5u);
    first >> Data(a, 5u);
    EXPECT_EQ(ConstData(a, 5u), ConstData("hello"));
    EXPECT_EQ(ConstData(b, 5u), ConstData("world"));
    EXPECT_EQ(head.Position(), 6u);
    EXPECT_EQ(tail.Position(), 11u);
}

TEST_F(FilePaths, WritingACursorLeavesItAsItWas) {
    FileWritingPath path(Path("f").c_str(), FileWritingPath::OpenNewFile(), cText);
    FileWriter writer(path, 0);
    ConstBuffer cursor(ConstData("skip-this"));
    // Five bytes are skipped, so the writer stores the four unread ones, "this". The cursor itself
    // does not advance.
    cursor.Advance(5);
    writer << cursor;
    EXPECT_EQ(cursor.UnreadLength(), 4u);
    EXPECT_EQ(ReadWholeFile(Path("f")), "this");
    // The receiver writes through the same writer and so carries on at position 4.
    FileDataReceiver receiver(writer);
    StartReceiveAndEnd(receiver, ConstData("+more"));
    EXPECT_EQ(ReadWholeFile(Path("f")), "this+more");
}

// At most gShortWrite bytes per call.
size_t gShortWrite = 3;
ssize_t ShortPWrite(int fd, const void* buffer, size_t count, off_t offset) {
    return FileSystemCalls::Real().PWrite(fd, buffer, count < gShortWrite ? count : gShortWrite, offset);
}
// Number of writes that still succeed before the disk counts as full. It drops on each call and
// goes on below zero, so after the first failure further writes keep failing.
int gWritesBeforeFull = 0;
ssize_t FillingPWrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (gWritesBeforeFull-- <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return ShortPWrite(fd, buffer, count, offset);
}
// Neither progress nor an error number; a writer that simply tried again would never end.
ssize_t NothingWrittenPWrite(int, const void*, size_t, off_t) { return 0; }

// Sixteen bytes at three per call take six calls, the last with a single byte.
TEST_F(FilePaths, ShortWritesAreContinued) {
    FileWritingPath path(Path("f").c_str(), FileWritingPath::OpenNewFile(), cText);
    FileSystemCallsOverride seam;
    seam.Calls().PWrite = ShortPWrite;
    FileWriter writer(path, 0);
    writer << ConstData("0123456789abcdef");
    EXPECT_EQ(writer.Position(), 16u);
    EXPECT_EQ(ReadWholeFile(Path("f")), "0123456789abcdef");
}

TEST_F(FilePaths, AFullDiskStopsTheWriterAfterTheLastCompleteWrite) {
    FileWritingPath path(Path("f").c_str(), FileWritingPath::OpenNewFile(), cText);
    FileSystemCallsOverride seam;
    seam.Calls().PWrite = FillingPWrite;
    // Two writes of three bytes succeed and the third fails, so the position stops at 6, which
    // matches what the file holds.
    gWritesBeforeFull = 2;
    FileWriter writer(path, 0);
    EXPECT_THROW(writer << ConstData("0123456789"), FileDiskFullError);
    EXPECT_EQ(writer.Position(), 6u);
    EXPECT_EQ(ReadWholeFile(Path("f")), "012345");
    gWritesBeforeFull = 0;
    // Growing a file also goes through PWrite, so SetLength meets the same full disk.
    EXPECT_THROW(path.SetLength(100), FileDiskFullError);
    seam.Calls().PWrite = NothingWrittenPWrite;
    EXPECT_THROW(writer << ConstData("x"), FileIOError);
}

TEST_F(FilePaths, ReadingLoopDeliversTheRangeInChunks) {
    WriteWholeFile(Path("f"), Hundred());
    FileReadingPath path(Path("f").c_str());
    byte buffer[30];
    std::string got;
    size_t chunks = 0;
    // The end of the range is exclusive: 85 - 10 = 75 bytes, delivered as 30, 30 and 15. The loop
    // further down names no end and runs to the end of the file.
    for (FileReadingLoop loop(Data(buffer, 30u), path, 10, 85); loop.Unfinished(); ++loop) {
        got += MakeString(loop.Chunk());
        ++chunks;
    }
    EXPECT_EQ(got, Hundred().substr(10, 75));
    EXPECT_EQ(chunks, 3u);
    got.clear();
    for (FileReadingLoop loop(Data(buffer, 30u), path, 0); loop.Unfinished(); ++loop) got += MakeString(loop.Chunk());
    EXPECT_EQ(got, Hundred());
}

ssize_t CountingPRead(int fd, void* buffer, size_t count, off_t offset);
int gReads = 0;
ssize_t CountingPRead(int fd, void* buffer, size_t count, off_t offset) {
    ++gReads;
    return FileSystemCalls::Real().PRead(fd, buffer, count, offset);
}

// An empty or reversed range is finished from the start and must not cause a read. A range past
// the end of the file delivers what exists first.
TEST_F(FilePaths, ReadingLoopEdges) {
    WriteWholeFile(Path("f"), Hundred());
    FileReadingPath path(Path("f").c_str());
    byte buffer[64];
    {
        FileSystemCallsOverride seam;
        seam.Calls().PRead = CountingPRead;
        gReads = 0;
        FileReadingLoop empty(Data(buffer, 64u), path, 40, 40);
        EXPECT_FALSE(empty.Unfinished());
        FileReadingLoop backwards(Data(buffer, 64u), path, 50, 40);
        EXPECT_FALSE(backwards.Unfinished());
        EXPECT_EQ(gReads, 0);
    }
    // Built outside the EXPECT_THROW, so the constructor must not throw although the range ends
    // 100 bytes past the file. The 40 bytes from 60 on arrive before the exception.
    FileReadingLoop beyond(Data(buffer, 64u), path, Range<uint64_t>{60, 200});
    std::string got;
    EXPECT_THROW(
        {
            for (; beyond.Unfinished(); ++beyond) got += MakeString(beyond.Chunk());
        },
        FileReadingLoopEndOfFileError);
    EXPECT_EQ(got, Hundred().substr(60));
}

TEST_F(FilePaths, LengthsAndOffsetsBeyondFourGibibytes) {
    // Sparse: no disk space is used.
    const uint64_t length = (5ull << 30) + 7;
    FileWritingPath path(Path("big").c_str(), FileWritingPath::OpenNewFile(), cText);
    // Past 32 bits: cut to 32 bits, this length would come out as (1 << 30) + 7. The loop below
    // starts at 3 GiB, which no longer fits a signed 32-bit offset.
    path.SetLength(length);
    EXPECT_EQ(path.Length(), length);
    FileWriter writer(path, length - 3);
    writer << ConstData("end");
    FileReadingPath reading(Path("big").c_str());
    FileReader reader(reading, length - 3);
    byte tail[3];
    reader >> Data(tail, 3u);
    EXPECT_EQ(ConstData(tail, 3u), ConstData("end"));
    byte buffer[16];
    FileReadingLoop loop(Data(buffer, 16u), reading, (3ull << 30));
    EXPECT_EQ(loop.Remaining(), length - (3ull << 30));
    EXPECT_EQ(loop.Chunk().Length(), 16u);
    // A length that does not fit 32 bits is refused, not cut down.
    EXPECT_THROW(StoredLength32(reading.Length()), FileTooLargeError);
}

TEST_F(FilePaths, PermissionRefusalsInAnUnprivilegedChild) {
    WriteWholeFile(Path("secret"), "x");
    chmod(Path("secret").c_str(), 0600);
    const std::string secret = Path("secret");
    // Root would open the file in spite of mode 0600, so the attempt is made in an unprivileged
    // child. It returns 1 if reading was allowed and 2 if writing was.
    int result = testsupport::RunAsUnprivileged([&secret]() -> int {
        try {
            FileReadingPath path(secret.c_str());
            return 1;
        } catch (const FilePermissionError&) {
            // The refusal the child expects.
        }
        try {
            FileWritingPath path(secret.c_str(), FileWritingPath::OpenExistingFile());
            return 2;
        } catch (const FilePermissionError&) {
            // The refusal the child expects.
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
