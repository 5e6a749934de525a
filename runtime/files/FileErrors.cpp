#include "runtime/files/FileErrors.h"

#include <cerrno>
#include <cstdio>

#include "runtime/files/FileSystemCalls.h"

namespace {

// The rows every map shares.
void ThrowCommonRows(int error) {
    switch (error) {
        case EPERM:
        case EACCES:
            throw FilePermissionError(error);
        case ENOENT:
            throw FileNotFoundError(error);
        case ENOTDIR:
        case ENAMETOOLONG:
            throw DirectoryNotFoundError(error);
        case EAGAIN:
            throw FileLockError(error);
        case ENOMEM:
        case ENFILE:
        case EMFILE:
            throw FileResourceError(error);
        default:
            break;
    }
}

void ThrowWritingRows(int error) {
    if (error == ENOSPC) throw FileDiskFullError(error);
    if (error == EEXIST) throw FileExistsError(error);
}

}  // namespace

void FileErrors::ThrowGeneralError(int error) {
    if (error == 0) return;
    ThrowCommonRows(error);
    throw FileIOError(error);
}

void FileErrors::ThrowWritingPathError(int error) {
    if (error == 0) return;
    ThrowCommonRows(error);
    ThrowWritingRows(error);
    throw FileIOError(error);
}

void FileErrors::ThrowWriterError(int error) {
    if (error == 0) return;
    ThrowCommonRows(error);
    ThrowWritingRows(error);
    if (error == EINVAL) throw FileSeekError(error);
    throw FileIOError(error);
}

void FileErrors::ThrowReaderError(int error) {
    switch (error) {
        case 0:
            return;
        case EPERM:
        case EACCES:
            throw FilePermissionError(error);
        case EINVAL:
            throw FileSeekError(error);
        case cShortRead:
            throw EndOfFileError();
        default:
            throw FileIOError(error);
    }
}

void FileErrors::ThrowOpenError(int error) {
    std::perror("OpenError");
    ThrowGeneralError(error);
    throw FileIOError();
}

void FileErrors::ThrowLockError(int error) {
    std::perror("LockError");
    throw FileIOError(error);
}

const char* FileErrorMessage::GetErrorMessage() {
    try {
        throw;
    } catch (const BadFileNameError&) {
        return "BadFileNameError";
    } catch (const DirectoryFoundError&) {
        return "DirectoryFoundError";
    } catch (const DirectoryNotFoundError&) {
        return "DirectoryNotFoundError";
    } catch (const DiskFullError&) {
        return "DiskFullError";
    } catch (const EndOfFileError&) {
        return "EndOfFileError";
    } catch (const FileBusyError&) {
        return "FileBusyError";
    } catch (const FileCopyError&) {
        return "FileCopyError";
    } catch (const FileFoundError&) {
        return "FileFoundError";
    } catch (const FileLockError&) {
        return "FileLockError";
    } catch (const FileMoveError&) {
        return "FileMoveError";
    } catch (const FileNotFoundError&) {
        return "FileNotFoundError";
    } catch (const FilePermissionError&) {
        return "FilePermissionError";
    } catch (const FileSeekError&) {
        return "FileSeekError";
    } catch (const FormatError&) {
        return "FormatError";
    } catch (const FileIOError&) {
        return "FileIOError";
    }
}

uint32_t StoredLength32(uint64_t length) {
    if (length >= 0xFFFFFFFFull) throw FileTooLargeError();
    return static_cast<uint32_t>(length);
}

int RETRY_open(const char* path, int flags) { return RETRY_open3(path, flags, 0); }

int RETRY_open3(const char* path, int flags, unsigned long mode) {
    for (;;) {
        int fd = FileSystemCalls::The().Open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

int RETRY_close(int fd) {
    // Linux releases the descriptor even when close is interrupted; closing it
    // again could close a descriptor another thread has just been given. So
    // an interrupted close counts as done.
    int result = FileSystemCalls::The().Close(fd);
    if (result != 0 && errno == EINTR) return 0;
    return result;
}

int RETRY_fcntl(int fd, int command, struct flock* lock) {
    for (;;) {
        int result = FileSystemCalls::The().FcntlLock(fd, command, lock);
        if (result != -1 || errno != EINTR) return result;
    }
}

ssize_t RETRY_pread(int fd, void* buffer, size_t count, off_t offset) {
    for (;;) {
        const ssize_t result = FileSystemCalls::The().PRead(fd, buffer, count, offset);
        if (result != -1 || errno != EINTR) return result;
    }
}
