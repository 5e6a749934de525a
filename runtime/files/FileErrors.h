// The file layer's exceptions and the maps from system error numbers to them.
// Every failed system call of the file layer reaches its caller as one class
// of the FileIOError family, chosen by the map of the class that made the call;
// what() is the class name, which is the text that reaches the logs. The
// exceptions carry the error number that chose them (0 when thrown directly).
// Everything here is stateless and may be used from every thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "foundation/errors/DebuggableException.h"

class FileIOError : public DebuggableException {
public:
    FileIOError() = default;
    explicit FileIOError(int32_t errorNumber) : m_errorNumber(errorNumber) {}
    // The system error number the exception was made from; 0 when none.
    int32_t ErrorNumber() const noexcept { return m_errorNumber; }
    ZIV_EXCEPTION_NAME(FileIOError)

private:
    int32_t m_errorNumber = 0;
};

ZIV_EXCEPTION_CLASS(FilePermissionError, FileIOError);    // EPERM, EACCES
ZIV_EXCEPTION_CLASS(FileNotFoundError, FileIOError);      // ENOENT; missing or non-regular source
ZIV_EXCEPTION_CLASS(DirectoryNotFoundError, FileIOError); // ENOTDIR, ENAMETOOLONG; not a directory
ZIV_EXCEPTION_CLASS(DirectoryFoundError, FileIOError);    // a forced move meets a non-regular target
ZIV_EXCEPTION_CLASS(FileResourceError, FileIOError);      // ENOMEM, ENFILE, EMFILE
ZIV_EXCEPTION_CLASS(FileLockError, FileIOError);          // EAGAIN
ZIV_EXCEPTION_CLASS(FileNotOpenError, FileIOError);       // the length of a closed path
ZIV_EXCEPTION_CLASS(FileSeekError, FileIOError);          // EINVAL in the positioned reader and writer
ZIV_EXCEPTION_CLASS(EndOfFileError, FileIOError);         // a whole-span read came up short
ZIV_EXCEPTION_CLASS(FileExistsError, FileIOError);        // EEXIST; creation or move onto an existing file
ZIV_EXCEPTION_CLASS(FileDiskFullError, FileIOError);      // ENOSPC while writing
ZIV_EXCEPTION_CLASS(FileMoveError, FileIOError);          // a move with an empty path
ZIV_EXCEPTION_CLASS(FileItemError, FileIOError);          // a directory entry missing, unread or not settable
// A file length or offset that does not fit the 32-bit field it must be
// stored in (see StoredLength32).
ZIV_EXCEPTION_CLASS(FileTooLargeError, FileIOError);
// A copy whose target is its source under another name.
ZIV_EXCEPTION_CLASS(FileCopyError, FileIOError);
// Never thrown by the file layer; they exist to be caught, named and copied.
ZIV_EXCEPTION_CLASS(DiskFullError, FileIOError);
ZIV_EXCEPTION_CLASS(FileBusyError, FileIOError);
ZIV_EXCEPTION_CLASS(FileFoundError, FileIOError);
ZIV_EXCEPTION_CLASS(BadFileNameError, DebuggableException);
// A reading loop asked for more after its file ended; not a FileIOError.
ZIV_EXCEPTION_CLASS(FileReadingLoopEndOfFileError, DebuggableException);

struct FileErrors {
    // The positioned reader's code for a whole-span read that came up short;
    // no system error number has this value.
    static constexpr int cShortRead = -1;

    // The maps. Each returns for 0 and otherwise throws the class of its column.
    // Opening and reading paths, and the file utilities.
    static void ThrowGeneralError(int error);
    // Writing paths: adds ENOSPC (FileDiskFullError) and EEXIST (FileExistsError).
    static void ThrowWritingPathError(int error);
    // The positioned writer: as writing paths, and EINVAL gives FileSeekError.
    static void ThrowWriterError(int error);
    // The positioned reader: only permissions, EINVAL and the short read are
    // told apart; every other number gives FileIOError.
    static void ThrowReaderError(int error);

    // Prints "OpenError" and the system's text for the current error number on
    // standard error, as perror does, then throws by the general map; 0 throws
    // FileIOError.
    [[noreturn]] static void ThrowOpenError(int error);
    // Prints "LockError" the same way and always throws FileIOError.
    [[noreturn]] static void ThrowLockError(int error);
};

struct FileErrorMessage {
    // Called inside a handler: rethrows the exception being handled and names
    // the first matching class of a fixed list, FileIOError last, so the kinds
    // outside the list are named "FileIOError". An exception of another
    // family passes out of the call unchanged.
    static const char* GetErrorMessage();
};

// A file length or offset for a 32-bit stored field; throws FileTooLargeError
// when it does not fit (0xFFFFFFFF is refused too: it means "no length").
uint32_t StoredLength32(uint64_t length);

// System calls repeated while they fail with EINTR; the result and the error
// number are those of the last call. The lock files use them, and readers of
// the kernel's /proc files. The opens add
// O_CLOEXEC. RETRY_close calls close once: Linux has released the descriptor
// even when close was interrupted, so EINTR counts as success there.
int RETRY_open(const char* path, int flags);
int RETRY_open3(const char* path, int flags, unsigned long mode);
int RETRY_close(int fd);
struct flock;
int RETRY_fcntl(int fd, int command, struct flock* lock);
ssize_t RETRY_pread(int fd, void* buffer, size_t count, off_t offset);
