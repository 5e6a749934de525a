#include "runtime/files/InterProcessLock.h"

#include <fcntl.h>

#include "runtime/files/FileErrors.h"
#include "runtime/files/LockingDataLocation.h"

InterProcessLock::InterProcessLock(const char* path) : m_descriptor(-1), m_held(false) {
    if (!path) throw InterProcessLockCreateError();
    m_descriptor = OpenLockSideFile(FileLocation(path));
    if (m_descriptor < 0) throw InterProcessLockCreateError();
}

InterProcessLock::~InterProcessLock() {
    Unlock();
    RETRY_close(m_descriptor);
}

bool InterProcessLock::Lock() {
    struct flock take = WholeFileLock(F_WRLCK);
    m_held = RETRY_fcntl(m_descriptor, F_SETLK, &take) == 0;
    return m_held;
}

void InterProcessLock::Unlock() {
    if (!m_held) return;
    struct flock release = WholeFileLock(F_UNLCK);
    RETRY_fcntl(m_descriptor, F_SETLK, &release);
    m_held = false;
}
