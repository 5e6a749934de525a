// ClientComplianceLock: the process's one hold on the request directory's
// "lockfile", an exclusive record lock taken without waiting. The agent
// takes it only at the compliance thread's start, to clear request and
// response files left from an earlier run; a local program that holds it
// keeps its files safe from that clean-up. Lock() throws only what a
// shortage of memory throws (std::bad_alloc): that tells nothing about the
// lock, so it is no "not held" answer. The singleton is used by the
// compliance thread alone.
#pragma once

#include <memory>

#include "runtime/files/InterProcessLock.h"

class ClientComplianceLock {
public:
    // Never destroyed (ProcessWide): the process's end releases the lock.
    static ClientComplianceLock& The();

    ClientComplianceLock() = default;
    ~ClientComplianceLock() { Unlock(); }
    ClientComplianceLock(const ClientComplianceLock&) = delete;
    ClientComplianceLock& operator=(const ClientComplianceLock&) = delete;

    // False when this process holds it already, when the lock file cannot be
    // made or opened (a link in its place included) or another process holds
    // it; nothing is held then.
    bool Lock();
    // Releases and closes the lock file when held.
    void Unlock() { m_lock.reset(); }
    bool IsHeld() const { return m_lock != nullptr; }

private:
    std::unique_ptr<InterProcessLock> m_lock;
};
