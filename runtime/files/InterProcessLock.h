// InterProcessLock: a plain lock file held with an exclusive record lock,
// taken with one attempt and never waited for. The file is open for the
// object's whole life; it is created when missing (mode 0666 less the mask),
// never written and never deleted, and never opened through a symbolic
// link. Record locks exclude processes, not threads: the object belongs to
// one thread, and a process's own lock never blocks it.
#pragma once

#include "runtime/files/FileDescriptor.h"

// The lock file could not be opened. An empty marker without base or data,
// caught by type only.
struct InterProcessLockCreateError {};

class InterProcessLock {
public:
    // Opens the lock file read-write, close-on-exec, creating it; not held.
    // Throws InterProcessLockCreateError when it cannot be opened (a symbolic
    // link in its place included).
    explicit InterProcessLock(const char* path);
    // Unlock, then the file is closed.
    ~InterProcessLock();
    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

    // One attempt at the lock, without waiting; whether it is held now.
    // Another process's lock makes it false at once.
    bool Lock();
    // Releases the lock when held; nothing otherwise.
    void Unlock();

    bool IsHeld() const { return m_held; }

private:
    FileDescriptor m_file;
    bool m_held = false;
};
