// AccessLock: a recursive process-local mutex (the same thread may lock it
// again and must unlock as often), and AccessLocker, its scope guard. Locks
// are taken through AccessLocker, never by hand. Errors of the thread
// library are ignored. Lock order is the callers' business: no lock here
// takes another.
#pragma once

#include <pthread.h>

class AccessLock {
public:
    AccessLock();
    ~AccessLock();
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

// Holds the lock from construction to destruction.
class AccessLocker {
public:
    explicit AccessLocker(AccessLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~AccessLocker() { m_lock.Unlock(); }
    AccessLocker(const AccessLocker&) = delete;
    AccessLocker& operator=(const AccessLocker&) = delete;

private:
    AccessLock& m_lock;
};
