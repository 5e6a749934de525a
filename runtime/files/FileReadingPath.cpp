#include "runtime/files/FileReadingPath.h"

#include <cerrno>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"

namespace {

// The kernel log is a "regular" file of the process file system whose reads
// take messages away from the system's own log reader, and block.
constexpr const char* cKernelLog = "/proc/kmsg";

struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Looked up once with the real call: the kernel log never moves, and a test's
// replaced table must not decide it for the rest of the process.
const FileIdentity& KernelLog() {
    static ProcessWide<const FileIdentity> identity{[] {
        FileIdentity found;
        struct stat status;
        if (FileSystemCalls::Real().Stat(cKernelLog, &status) != 0) return found;
        found.known = true;
        found.device = status.st_dev;
        found.inode = status.st_ino;
        return found;
    }()};
    return *identity;
}

bool IsKernelLog(const struct stat& status) {
    const FileIdentity& kernelLog = KernelLog();
    return kernelLog.known && status.st_dev == kernelLog.device && status.st_ino == kernelLog.inode;
}

// Only regular files are read through reading paths; a device or a FIFO
// could block the agent or have side effects on open.
bool IsReadableKind(const struct stat& status) { return S_ISREG(status.st_mode) && !IsKernelLog(status); }

}  // namespace

FileReadingPath::FileReadingPath(const FileLocation& location) { OpenExisting(location); }

FileReadingPath::FileReadingPath(const FileLocation& location, const struct stat& lookedAt) {
    OpenLookedAt(location, lookedAt);
}

FileReadingPath::~FileReadingPath() { CloseQuietly(); }

void FileReadingPath::ThrowError(int error) { FileErrors::ThrowGeneralError(error); }

void FileReadingPath::OpenExisting(const FileLocation& location) {
    CloseQuietly();
    struct stat status;
    if (FileSystemCalls::The().Stat(location.FullPathName(), &status) != 0) ThrowError(errno);
    OpenLookedAt(location, status);
}

void FileReadingPath::OpenLookedAt(const FileLocation& location, const struct stat& lookedAt) {
    CloseQuietly();
    if (!IsReadableKind(lookedAt)) throw FileIOError();
    FileSystemCalls& calls = FileSystemCalls::The();
    const char* path = location.FullPathName();
    // O_NONBLOCK keeps a FIFO swapped in after the test from blocking the
    // open; it has no effect on the regular file that is checked again below.
    FileDescriptor fd(calls.Open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
    if (!fd.IsOpen()) ThrowError(errno);
    struct stat opened;
    if (calls.FStat(fd.Get(), &opened) != 0) ThrowError(errno);
    if (!IsReadableKind(opened)) throw FileIOError();
    m_descriptor = fd.Release();
    m_noLength = false;
}

void FileReadingPath::Close() {
    if (m_descriptor < 0) return;
    int fd = m_descriptor;
    // Linux releases the descriptor even when close fails, so the path is
    // closed either way.
    m_descriptor = -1;
    if (FileSystemCalls::The().Close(fd) != 0) ThrowError(errno);
}

void FileReadingPath::CloseQuietly() {
    if (m_descriptor < 0) return;
    FileSystemCalls::The().Close(m_descriptor);
    m_descriptor = -1;
}

uint64_t FileReadingPath::Length() const {
    if (m_noLength) return cNoLength;
    if (m_descriptor < 0) throw FileNotOpenError();
    // Every transfer names its own offset, so the descriptor's offset is
    // nobody's and may stay at the end: one seek instead of three.
    off_t end = FileSystemCalls::The().LSeek(m_descriptor, 0, SEEK_END);
    if (end < 0) {
        if (errno != EINVAL) ThrowError(errno);
        m_noLength = true;
        return cNoLength;
    }
    return static_cast<uint64_t>(end);
}
