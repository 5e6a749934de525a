#include "runtime/files/FileWriteLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"

namespace {

std::atomic<uint32_t> gReaderPollMilliseconds{FileWriteLock::cDefaultReaderPollMilliseconds};
std::atomic<uint32_t> gReaderWaitLimitMilliseconds{FileWriteLock::cDefaultReaderWaitLimitMilliseconds};

// The ".write" side files this process holds, by device and inode. The
// process id is part of the key: a child made by fork inherits a copy of the
// set but none of the locks. Lock objects live on different threads, so the
// set has a lock of its own.
using FileIdentity = std::tuple<pid_t, dev_t, ino_t>;

std::mutex& HeldFilesLock() {
    static std::mutex lock;
    return lock;
}

std::set<FileIdentity>& HeldFiles() {
    // Never destroyed: a thread may let go of its lock while the process exits.
    static ProcessWide<std::set<FileIdentity>> held;
    return *held;
}

bool IdentityOfPath(const FileLocation& file, FileIdentity& identity) {
    struct stat status;
    if (FileSystemCalls::The().LStat(file.FullPathName(), &status) != 0) return false;
    identity = {getpid(), status.st_dev, status.st_ino};
    return true;
}

bool IdentityOfDescriptor(int fd, FileIdentity& identity) {
    struct stat status;
    if (FileSystemCalls::The().FStat(fd, &status) != 0) return false;
    identity = {getpid(), status.st_dev, status.st_ino};
    return true;
}

bool IsHeldElsewhere(int error) { return error == EAGAIN || error == EACCES; }

// Waits, sleeping between looks, until no other process holds a lock on the
// ".read" side file. False when the limit passed first; errors other than
// "held elsewhere" come back in error with the result false.
bool WaitForReaders(int readFd, int& error) {
    using Clock = std::chrono::steady_clock;
    const auto poll = std::chrono::milliseconds(gReaderPollMilliseconds.load());
    const auto deadline = Clock::now() + std::chrono::milliseconds(gReaderWaitLimitMilliseconds.load());
    error = 0;
    for (;;) {
        struct flock question = WholeFileLock(F_WRLCK);
        if (RETRY_fcntl(readFd, F_GETLK, &question) != 0) {
            if (!IsHeldElsewhere(errno)) {
                error = errno;
                return false;
            }
        } else if (question.l_type == F_UNLCK) {
            return true;
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
}

}  // namespace

FileWriteLock::FileWriteLock(const LockingDataLocation& location) {
    m_location = location;
    Lock();
}

FileWriteLock::~FileWriteLock() {
    try {
        Unlock();
    } catch (const FileIOError&) {
        // A destructor cannot report; the close has released the lock anyway.
    }
}

bool FileWriteLock::IsWriteLocked(const LockingDataLocation& location) const {
    return IsHeld() && location == m_location;
}

void FileWriteLock::Lock(const LockingDataLocation& location) {
    if (!(location == m_location)) {
        Unlock();
        m_location = location;
    }
    Lock();
}

void FileWriteLock::Lock() {
    if (IsHeld()) return;
    ThrowWhenNoLocation(m_location);
    const FileLocation writeSide = m_location.WriteSideFile();
    FileIdentity identity;
    // Taken before the descriptors are opened, so that a failure closes them
    // while it is still held: closing a descriptor of a file that another
    // lock object of this process took in between would release that lock.
    std::unique_lock<std::mutex> guard(HeldFilesLock());
    // Another lock object of this process holds the file: opening and
    // closing it here would release that lock.
    if (IdentityOfPath(writeSide, identity) && HeldFiles().count(identity)) throw FileLockError(EAGAIN);

    FileDescriptor writeFd(OpenLockSideFile(writeSide));
    if (!writeFd.IsOpen()) FileErrors::ThrowOpenError(errno);
    FileDescriptor readFd(OpenLockSideFile(m_location.ReadSideFile()));
    if (!readFd.IsOpen()) FileErrors::ThrowOpenError(errno);

    struct flock take = WholeFileLock(F_WRLCK);
    if (RETRY_fcntl(writeFd.Get(), F_SETLK, &take) != 0) {
        int error = errno;
        if (IsHeldElsewhere(error)) throw FileLockError(error);
        FileErrors::ThrowLockError(error);
    }
    // Known as held from here on, so that nothing else in the process opens
    // the file while this waits for readers.
    if (!IdentityOfDescriptor(writeFd.Get(), identity)) identity = {getpid(), 0, 0};
    HeldFiles().insert(identity);
    guard.unlock();

    int error = 0;
    if (!WaitForReaders(readFd.Get(), error)) {
        guard.lock();
        HeldFiles().erase(identity);
        // Closing the ".write" file lets go of the lock just taken; still
        // under the lock, for the reason above.
        writeFd.Reset();
        readFd.Reset();
        if (error != 0) FileErrors::ThrowLockError(error);
        throw FileLockError(EAGAIN);
    }
    readFd.Reset();
    m_file = std::move(writeFd);
    m_device = std::get<1>(identity);
    m_inode = std::get<2>(identity);
}

void FileWriteLock::Unlock() {
    if (!IsHeld()) return;
    std::lock_guard<std::mutex> guard(HeldFilesLock());
    HeldFiles().erase(FileIdentity{getpid(), static_cast<dev_t>(m_device), static_cast<ino_t>(m_inode)});

    struct flock release = WholeFileLock(F_UNLCK);
    int result = RETRY_fcntl(m_file.Get(), F_SETLK, &release);
    int error = errno;
    // The close releases the lock in any case, so the lock is gone either way.
    m_file.Reset();
    if (result != 0 && !IsHeldElsewhere(error)) FileErrors::ThrowLockError(error);
}

void FileWriteLock::SetReaderWait(uint32_t pollMilliseconds, uint32_t limitMilliseconds) {
    gReaderPollMilliseconds = pollMilliseconds;
    gReaderWaitLimitMilliseconds = limitMilliseconds;
}

bool FileWriteLock::IsHeldInThisProcess(const FileLocation& writeSideFile) {
    FileIdentity identity;
    if (!IdentityOfPath(writeSideFile, identity)) return false;
    std::lock_guard<std::mutex> guard(HeldFilesLock());
    return HeldFiles().count(identity) != 0;
}
