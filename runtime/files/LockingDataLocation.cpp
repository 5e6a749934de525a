#include "runtime/files/LockingDataLocation.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileUtilitiesPL.h"
#include "runtime/files/FileWriteLock.h"
#include "runtime/storage/StoragePath.h"

namespace {

// Less the file-creation mask, which open applies.
constexpr unsigned long cSideFileMode = 0666;

FileLocation WithSuffix(const FileLocation& location, const char* suffix) {
    std::string path = std::string(location.FullPathName()) + suffix;
    return FileLocation(path.c_str());
}

// Whether a lock of the given type on the whole side file would be blocked
// by another process.
bool WouldBeBlocked(const FileLocation& sideFile, short lockType) {
    FileDescriptor fd(OpenLockSideFile(sideFile));
    if (!fd.IsOpen()) FileErrors::ThrowOpenError(errno);
    struct flock question = WholeFileLock(lockType);
    if (RETRY_fcntl(fd.Get(), F_GETLK, &question) != 0) FileErrors::ThrowLockError(errno);
    return question.l_type != F_UNLCK;
}

}  // namespace

void ThrowWhenNoLocation(const LockingDataLocation& location) {
    // An empty path would name the side files ".write" and ".read" in the
    // working directory, locking a stray file instead of failing.
    if (location.IsEmpty()) FileErrors::ThrowOpenError(ENOENT);
}

int OpenLockSideFile(const FileLocation& file) {
    return RETRY_open3(file.FullPathName(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY, cSideFileMode);
}

struct flock WholeFileLock(short lockType) {
    struct flock lock = {};
    lock.l_type = lockType;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end and beyond
    return lock;
}

bool LockingDataLocation::Exists() const { return FileItem().TryToGet(*this); }

bool LockingDataLocation::IsDataWriteLocked() const {
    ThrowWhenNoLocation(*this);
    FileLocation sideFile = WriteSideFile();
    // Closing any descriptor of the file would drop the lock this process
    // holds on it; and its own lock never blocks it anyway.
    if (FileWriteLock::IsHeldInThisProcess(sideFile)) return false;
    return WouldBeBlocked(sideFile, F_RDLCK);
}

bool LockingDataLocation::IsDataReadLocked() const {
    ThrowWhenNoLocation(*this);
    return WouldBeBlocked(ReadSideFile(), F_WRLCK);
}

FileLocation LockingDataLocation::WriteSideFile() const { return WithSuffix(*this, cWriteSideSuffix); }

FileLocation LockingDataLocation::ReadSideFile() const { return WithSuffix(*this, cReadSideSuffix); }

LockingDataLocation LockingDataLocation::MakeRoot() { return LockingDataLocation(StoragePath::GetStorageLocation()); }

LockingDataLocation LockingDataLocation::MakeDirectoryLockLocation(const LockingDataLocation& location) {
    FileLocation directory = FileUtilitiesPL::IsDirectory(location) ? FileLocation(location)
                                                                    : FileUtilities::DirectoryName(location);
    return LockingDataLocation(FileLocation(directory, cDirectoryLockName));
}
