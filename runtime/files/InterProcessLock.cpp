#include "runtime/files/InterProcessLock.h"

#include <fcntl.h>

#include "runtime/files/FileErrors.h"
#include "runtime/files/LockingDataLocation.h"

InterProcessLock::InterProcessLock(const char* path) {
    if (!path) throw InterProcessLockCreateError();
    m_file.Reset(OpenLockSideFile(FileLocation(path)));
    if (!m_file.IsOpen()) throw InterProcessLockCreateError();
}

// The file closes after the release, as its owner goes.
InterProcessLock::~InterProcessLock() { Unlock(); }

bool InterProcessLock::Lock() {
    struct flock take = WholeFileLock(F_WRLCK);
    m_held = RETRY_fcntl(m_file.Get(), F_SETLK, &take) == 0;
    return m_held;
}

void InterProcessLock::Unlock() {
    if (!m_held) return;
    struct flock release = WholeFileLock(F_UNLCK);
    RETRY_fcntl(m_file.Get(), F_SETLK, &release);
    m_held = false;
}
