#include "runtime/files/FileWritingPath.h"

#include <cerrno>

#include "foundation/bytes/ConstData.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"

namespace {

// Readable and writable by the owner alone.
constexpr mode_t cPrivateFileMode = 0600;
// A write that keeps storing nothing is given up instead of spinning.
constexpr int cMaxEmptyWrites = 16;

}  // namespace

FileWritingPath::FileWritingPath(const FileLocation& location, OpenExistingFile) { OpenExisting(location); }

FileWritingPath::FileWritingPath(const FileLocation& location, OpenNewFile, FileType type) {
    OpenNew(location, type);
}

FileWritingPath::FileWritingPath(const FileLocation& location, OpenExistingFileOrNewFile, FileType type) {
    OpenExistingOrNew(location, type);
}

FileWritingPath::FileWritingPath(const FileLocation& location, OpenNewFileOrAsNewFile, FileType type) {
    OpenNewOrAsNew(location, type);
}

void FileWritingPath::ThrowError(int error) { FileErrors::ThrowWritingPathError(error); }

void FileWritingPath::OpenWithFlags(const FileLocation& location, int flags, mode_t mode) {
    CloseQuietly();
    int fd = FileSystemCalls::The().Open(location.FullPathName(), flags | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) ThrowError(errno);
    m_descriptor = fd;
    m_noLength = false;
}

void FileWritingPath::OpenExisting(const FileLocation& location) { OpenWithFlags(location, 0); }

void FileWritingPath::OpenNew(const FileLocation& location, FileType) {
    OpenWithFlags(location, O_CREAT | O_EXCL);
}

void FileWritingPath::OpenNewPrivate(const FileLocation& location, FileType) {
    OpenWithFlags(location, O_CREAT | O_EXCL, cPrivateFileMode);
}

void FileWritingPath::OpenExistingOrNew(const FileLocation& location, FileType) {
    OpenWithFlags(location, O_CREAT);
}

void FileWritingPath::OpenNewOrAsNew(const FileLocation& location, FileType) {
    OpenWithFlags(location, O_CREAT | O_TRUNC);
}

void FileWritingPath::Flush() const {
    if (FileSystemCalls::The().FSync(m_descriptor) != 0) ThrowError(errno);
}

void FileWritingPath::SetLength(uint64_t n) {
    FileSystemCalls& calls = FileSystemCalls::The();
    uint64_t length = Length();
    if (length != cNoLength && n > length) {
        const byte zero = 0;
        for (int attempt = 0; attempt < cMaxEmptyWrites; ++attempt) {
            ssize_t written = calls.PWrite(m_descriptor, &zero, 1, static_cast<off_t>(n - 1));
            if (written == 1) return;
            if (written < 0) ThrowError(errno);
        }
        throw FileIOError();
    }
    if (calls.FTruncate(m_descriptor, static_cast<off_t>(n)) != 0) ThrowError(errno);
}
