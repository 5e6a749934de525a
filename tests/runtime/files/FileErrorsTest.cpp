/*
 * Checks how the file layer turns errno values into exception classes, and how it behaves at the
 * edges of naming, retrying and classifying. One table, cMapRows, drives two tests: the first
 * calls the ThrowError functions directly, the second makes replaced system calls fail and expects
 * the same classes from reads, writes and opens. The replacements are plain functions installed
 * through FileSystemCallsOverride, so their settings are globals that a test has to set before the
 * call it examines. The remaining tests cover stored lengths, file types and bit tables and need
 * no replaced calls.
 */
#include "runtime/processes/Bits.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/TestSupport.h"

namespace {

// The class name of what fn throws, or "" when it returns.
template <typename Fn>
std::string ThrownName(Fn fn) {
    // Exceptions outside DebuggableException are not caught here, so they fail the test instead of
    // passing for "nothing thrown".
    try {
        fn();
    } catch (const DebuggableException& e) {
        return e.ClassName();
    }
    return "";
}

// The expected class depends on who reports the error: ENOSPC is a plain FileIOError from
// FileReadingPath but a FileDiskFullError from FileWritingPath and FileWriter. An empty name means
// that nothing is thrown.
struct MapRow {
    int error;
    const char* general;      // FileReadingPath, FileUtilities
    const char* writingPath;  // FileWritingPath
    const char* writer;       // FileWriter
    const char* reader;       // FileReader
};

const MapRow cMapRows[] = {
    {0, "", "", "", ""},
    {EPERM, "FilePermissionError", "FilePermissionError", "FilePermissionError", "FilePermissionError"},
    {EACCES, "FilePermissionError", "FilePermissionError", "FilePermissionError", "FilePermissionError"},
    {ENOENT, "FileNotFoundError", "FileNotFoundError", "FileNotFoundError", "FileIOError"},
    {ENOTDIR, "DirectoryNotFoundError", "DirectoryNotFoundError", "DirectoryNotFoundError", "FileIOError"},
    {ENAMETOOLONG, "DirectoryNotFoundError", "DirectoryNotFoundError", "DirectoryNotFoundError", "FileIOError"},
    {EAGAIN, "FileLockError", "FileLockError", "FileLockError", "FileIOError"},
    {ENOMEM, "FileResourceError", "FileResourceError", "FileResourceError", "FileIOError"},
    {ENFILE, "FileResourceError", "FileResourceError", "FileResourceError", "FileIOError"},
    {EMFILE, "FileResourceError", "FileResourceError", "FileResourceError", "FileIOError"},
    {ENOSPC, "FileIOError", "FileDiskFullError", "FileDiskFullError", "FileIOError"},
    {EEXIST, "FileIOError", "FileExistsError", "FileExistsError", "FileIOError"},
    {EINVAL, "FileIOError", "FileIOError", "FileSeekError", "FileSeekError"},
    {EIO, "FileIOError", "FileIOError", "FileIOError", "FileIOError"},
    {EBADF, "FileIOError", "FileIOError", "FileIOError", "FileIOError"},
    {EXDEV, "FileIOError", "FileIOError", "FileIOError", "FileIOError"},
    {FileErrors::cShortRead, "FileIOError", "FileIOError", "FileIOError", "EndOfFileError"},
};

TEST(ErrorMaps, EachColumnThrowsItsClass) {
    for (const MapRow& row : cMapRows) {
        SCOPED_TRACE("errno " + std::to_string(row.error));
        EXPECT_EQ(ThrownName([&] { FileReadingPath::ThrowError(row.error); }), row.general);
        EXPECT_EQ(ThrownName([&] { FileUtilities::ThrowError(row.error); }), row.general);
        EXPECT_EQ(ThrownName([&] { FileWritingPath::ThrowError(row.error); }), row.writingPath);
        EXPECT_EQ(ThrownName([&] { FileWriter::ThrowError(row.error); }), row.writer);
        EXPECT_EQ(ThrownName([&] { FileReader::ThrowError(row.error); }), row.reader);
    }
}

TEST(ErrorMaps, ExceptionsKeepTheirErrorNumber) {
    try {
        FileWritingPath::ThrowError(ENOSPC);
        FAIL();
    } catch (const FileIOError& e) {
        // Caught through the base class, the exception still reports the original errno and the
        // name of the derived class.
        EXPECT_EQ(e.ErrorNumber(), ENOSPC);
        EXPECT_STREQ(e.what(), "FileDiskFullError");
    }
}

// The injected failure: every call of the replaced entry fails with gError.
int gError = 0;
// Fails the way a system call does, with -1 and errno set. A function that captures nothing fits
// the call table, which is why the error number comes from a global.
int FailingOpen(const char*, int, mode_t) {
    errno = gError;
    return -1;
}
ssize_t FailingPWrite(int, const void*, size_t, off_t) {
    errno = gError;
    return -1;
}
ssize_t FailingPRead(int, void*, size_t, off_t) {
    errno = gError;
    return -1;
}

TEST(ErrorMaps, FailingSystemCallsReachCallersAsTheirClass) {
    testsupport::TempDir dir;
    const std::string file = dir / "f";
    testsupport::WriteWholeFile(file, "0123456789");
    for (const MapRow& row : cMapRows) {
        // A value of 0 or below is not an errno that a failing call reports, so those rows are
        // left to the direct test above.
        if (row.error <= 0) continue;
        SCOPED_TRACE("errno " + std::to_string(row.error));
        gError = row.error;
        // Both paths are opened before anything is replaced, so the injected error hits the write
        // and the read, not the set-up. The next round opens them for real again, which relies on
        // the override ending with its scope.
        FileReadingPath reading(file.c_str());
        FileWritingPath writing(file.c_str(), FileWritingPath::OpenExistingFile());
        FileSystemCallsOverride seam;
        seam.Calls().PWrite = FailingPWrite;
        seam.Calls().PRead = FailingPRead;
        FileWriter writer(writing, 0);
        // The error has to come out of << itself; a writer that held the byte back until later
        // would yield "" here.
        EXPECT_EQ(ThrownName([&] { writer << ConstData("x"); }), row.writer);
        byte room[4];
        Buffer cursor(Data(room, 4u));
        FileReader reader(reading, 0);
        EXPECT_EQ(ThrownName([&] { reader >> cursor; }), row.reader);
        seam.Calls().Open = FailingOpen;
        FileReadingPath closed;
        EXPECT_EQ(ThrownName([&] { closed.OpenExisting(file.c_str()); }), row.general);
        // A failed open must leave the object closed, not holding the -1 as if it were a
        // descriptor.
        EXPECT_FALSE(closed.IsOpen());
        FileWritingPath closedWriting;
        EXPECT_EQ(ThrownName([&] { closedWriting.OpenExistingOrNew(file.c_str(), AdviceFileTypes::Text()); }),
                  row.writingPath);
        EXPECT_FALSE(closedWriting.IsOpen());
    }
}

TEST(ErrorMaps, OpenAndLockErrorsPrintTheirPrefix) {
    testing::internal::CaptureStderr();
    // Unlike the ThrowError functions, which return on 0, ThrowOpenError throws even when there is
    // no error number.
    EXPECT_EQ(ThrownName([] { FileErrors::ThrowOpenError(0); }), "FileIOError");
    EXPECT_EQ(ThrownName([] { FileErrors::ThrowOpenError(ENOENT); }), "FileNotFoundError");
    // EACCES is a FilePermissionError in the general map, but a failed lock reports it as a plain
    // FileIOError.
    EXPECT_EQ(ThrownName([] { FileErrors::ThrowLockError(EACCES); }), "FileIOError");
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("OpenError"), 0u);
    EXPECT_NE(printed.find("LockError"), std::string::npos);
}

// The name GetErrorMessage gives for what fn throws.
template <typename Fn>
std::string NameOfCaught(Fn fn) {
    try {
        fn();
    } catch (...) {
        // GetErrorMessage takes no argument and works on the exception being handled, so it has to
        // be called inside the handler.
        return FileErrorMessage::GetErrorMessage();
    }
    return "nothing thrown";
}

// A kind derived from FileIOError can get its own name only if it is tried before that root, since
// a handler for the root would match it too.
TEST(ErrorNames, FixedOrderWithFileIOErrorLast) {
    struct Row {
        std::string name;
        std::function<void()> thrower;
    } rows[] = {
        {"BadFileNameError", [] { throw BadFileNameError(); }},
        {"DirectoryFoundError", [] { throw DirectoryFoundError(); }},
        {"DirectoryNotFoundError", [] { throw DirectoryNotFoundError(); }},
        {"DiskFullError", [] { throw DiskFullError(); }},
        {"EndOfFileError", [] { throw EndOfFileError(); }},
        {"FileBusyError", [] { throw FileBusyError(); }},
        {"FileCopyError", [] { throw FileCopyError(); }},
        {"FileFoundError", [] { throw FileFoundError(); }},
        {"FileLockError", [] { throw FileLockError(); }},
        {"FileMoveError", [] { throw FileMoveError(); }},
        {"FileNotFoundError", [] { throw FileNotFoundError(); }},
        {"FilePermissionError", [] { throw FilePermissionError(); }},
        {"FileSeekError", [] { throw FileSeekError(); }},
        {"FormatError", [] { throw FormatError(); }},
        {"FileIOError", [] { throw FileIOError(); }},
        // Kinds outside the list are named by their root.
        {"FileIOError", [] { throw FileDiskFullError(); }},
        {"FileIOError", [] { throw FileExistsError(); }},
        {"FileIOError", [] { throw FileResourceError(); }},
        {"FileIOError", [] { throw FileNotOpenError(); }},
        {"FileIOError", [] { throw FileItemError(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NameOfCaught(row.thrower), row.name);
    }
}

TEST(ErrorNames, OtherFamiliesPassThrough) {
    try {
        try {
            throw std::runtime_error("elsewhere");
        } catch (...) {
            // For an exception it does not know, GetErrorMessage lets the exception out again; the
            // outer handler must receive the same type with its text intact.
            FileErrorMessage::GetErrorMessage();
        }
        FAIL() << "the exception was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "elsewhere");
    }
    EXPECT_THROW(
        {
            try {
                // Despite its name this class is not treated as a FileIOError, so it has to come
                // through unchanged instead of being given a name.
                throw FileReadingLoopEndOfFileError();
            } catch (...) {
                FileErrorMessage::GetErrorMessage();
            }
        },
        FileReadingLoopEndOfFileError);
}

TEST(StoredLengths, ThirtyTwoBitFieldsRefuseLongerLengths) {
    EXPECT_EQ(StoredLength32(0), 0u);
    EXPECT_EQ(StoredLength32(0xFFFFFFFEull), 0xFFFFFFFEu);
    // The largest 32-bit value would fit the field but is refused as well; 0xFFFFFFFE is the last
    // length accepted.
    EXPECT_THROW(StoredLength32(0xFFFFFFFFull), FileTooLargeError);
    // This is 3 times 2^32, whose low 32 bits are all zero: a length cut to 32 bits before the
    // check would pass as 0.
    EXPECT_THROW(StoredLength32(3ull << 30 << 2), FileTooLargeError);
}

int gInterruptions = 0;
int InterruptedOpen(const char* path, int flags, mode_t mode) {
    if (gInterruptions > 0) {
        --gInterruptions;
        errno = EINTR;
        return -1;
    }
    // Goes to the real table, because the current one holds this very function and would call it
    // again without end.
    return FileSystemCalls::Real().Open(path, flags, mode);
}
// Closes the descriptor and then reports EINTR, which is how Linux behaves: the descriptor is
// released even though close returns an error.
int InterruptedClose(int fd) {
    FileSystemCalls::Real().Close(fd);
    errno = EINTR;
    return -1;
}

TEST(Retrying, InterruptedOpensAreRepeatedOnlyByTheRetryWrappers) {
    testsupport::TempDir dir;
    const std::string file = dir / "f";
    testsupport::WriteWholeFile(file, "x");
    FileSystemCallsOverride seam;
    seam.Calls().Open = InterruptedOpen;
    gInterruptions = 3;
    // Three attempts fail with EINTR and the fourth opens the file, bringing the counter to 0.
    int fd = RETRY_open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(gInterruptions, 0);
    // The caller passed only O_RDONLY, so the close-on-exec flag must have been added by the
    // layer.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    seam.Calls().Close = InterruptedClose;
    // The descriptor is gone after an interrupted close; it is not closed twice.
    EXPECT_EQ(RETRY_close(fd), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    seam.Calls().Close = FileSystemCalls::Real().Close;
    // One interruption is enough, since OpenExisting does not retry and turns EINTR into a
    // FileIOError.
    gInterruptions = 1;
    FileReadingPath path;
    EXPECT_THROW(path.OpenExisting(file.c_str()), FileIOError);
    gInterruptions = 2;
    // With O_EXCL a retry succeeds only if the interrupted attempts created nothing, which holds
    // because InterruptedOpen returns before the real open.
    fd = RETRY_open3((dir / "new").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The zeroed start and length make the lock cover the whole file; a write lock also needs the
    // descriptor open for writing, hence O_RDWR.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(RETRY_fcntl(fd, F_SETLK, &lock), 0);
    close(fd);
}

TEST(FileTypes, ExtensionsFindTheirRows) {
    struct Row {
        const char* extension;
        uint32_t type;
    } rows[] = {
        {".zkt", 0}, {".zkq", 1}, {".zkm", 2}, {".htm", 3}, {".HTML", 3}, {".txt", 4}, {".log", 5}, {".bkg", 12},
        {".SO", 6},  {".dat", 7}, {"", 8},     {".tmp", 11}, {".zk", 11},
    };
    // Case is ignored (".SO", ".HTML"), and several extensions may share a type: ".htm" and
    // ".HTML" both give 3, while the way back yields ".htm".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        EXPECT_EQ(AdviceFileTypes::TypeOfExtension(row.extension).value, row.type);
    }
    EXPECT_STREQ(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::HTML()), ".htm");
    EXPECT_STREQ(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::BackLog()), ".bkg");
    // Types without an extension give an empty string, not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::Profile()), "");
    EXPECT_STREQ(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::Preferences()), "");
}

// Like a floating-point NaN, Miscellany is unequal even to itself, so comparing with == cannot
// detect it.
TEST(FileTypes, MiscellanyEqualsNothing) {
    EXPECT_FALSE(AdviceFileTypes::Miscellany() == AdviceFileTypes::Miscellany());
    EXPECT_TRUE(AdviceFileTypes::Miscellany() != AdviceFileTypes::Miscellany());
    EXPECT_TRUE(AdviceFileTypes::Text() == AdviceFileTypes::Text());
    EXPECT_FALSE(AdviceFileTypes::Text() != AdviceFileTypes::Text());
    EXPECT_FALSE(AdviceFileTypes::Text() == AdviceFileTypes::Log());
}

TEST(FileTypes, FileExtensionIsTheLastDotOfTheLastComponent) {
    struct Row {
        const char* name;
        const char* extension;
    } rows[] = {
        {"x.tar.gz", ".gz"}, {".profile", ".profile"}, {"x.", "."}, {"dir.d/file", ""},
        {"/a.b/c", ""},      {"/a/b.", "."},           {"", ""},    {"noext", ""},
    };
    // A dot in a directory name does not count ("dir.d/file" gives ""), a leading dot does
    // (".profile" is all extension), and a trailing dot is an extension of its own.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(FileExtension(row.name), row.extension);
    }
    const char* name = "a/b.c";
    // The result points into the name passed in, at its dot (index 3 of "a/b.c"), so it is valid
    // only as long as that name.
    EXPECT_EQ(FileExtension(name), name + 3);
}

TEST(BitTables, RulesAndEdges) {
    // Positions count from the lowest bit, and a value without a zero bit yields its width, here
    // 16.
    EXPECT_EQ(Bits::FirstZero(uint16_t{0xFFFF}), 16u);
    EXPECT_EQ(Bits::FirstZero(uint32_t{0xFFFFFFFF}), 32u);
    EXPECT_EQ(Bits::FirstZero(uint16_t{0x00FF}), 8u);
    EXPECT_EQ(Bits::FirstZero(uint32_t{0x0000FFFF}), 16u);
    EXPECT_EQ(Bits::FirstZero(uint32_t{0}), 0u);
    EXPECT_EQ(Bits::LastZero(uint32_t{0xFFFFFFFF}), 32u);
    EXPECT_EQ(Bits::LastZero(uint32_t{0x7FFFFFFF}), 31u);
    EXPECT_EQ(Bits::LastZero(uint16_t{0xFFFF}), 16u);
    // Bits 16 to 23 are the zero ones; LastZero gives the highest of them, 23.
    EXPECT_EQ(Bits::LastZero(uint32_t{0xFF00FFFF}), 23u);
    EXPECT_EQ(Bits::Reverse(uint16_t{1}), 0x8000u);
    EXPECT_EQ(Bits::Reverse(uint32_t{1}), 0x80000000u);
    EXPECT_EQ(Bits::Reverse(uint32_t{0x12345678}), 0x1E6A2C48u);
    // Three bytes of 0xF0 hold four ones each and 0x01 holds one: 13.
    EXPECT_EQ(Bits::Count(uint32_t{0xF0F0F001}), 13u);
    EXPECT_EQ(Bits::Count(uint16_t{0xFFFF}), 16u);
    for (unsigned b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(Bits::count[b], __builtin_popcount(b));
        EXPECT_EQ(Bits::reverse[Bits::reverse[b]], b);
        // For b = 0x07 the complement ends in 11111000, so its trailing zeros give 3, the lowest
        // zero bit of b; 0xFF has none and maps to the width, 8.
        unsigned firstZero = b == 0xFF ? 8 : __builtin_ctz(~b);
        EXPECT_EQ(Bits::firstZero[b], firstZero);
    }
}

}  // namespace
