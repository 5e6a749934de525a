// CriticalSectionPL: the portable layer's recursive process-local mutex (an
// AccessLock). GetToken() enters it and returns a CriticalSectionTokenPL that
// holds it until the last copy of the token is destroyed. A token and its
// copies stay on the thread that took the lock (the mutex is released by the
// thread that holds it).
#pragma once

#include "runtime/threads/AccessLock.h"
#include "runtime/threads/ReferenceCounterPL.h"

class CriticalSectionTokenPL : public ReferenceCounterPL {
public:
    // Locks.
    explicit CriticalSectionTokenPL(AccessLock& lock) : m_lock(&lock) { m_lock->Lock(); }
    // The copy shares the one hold of the lock.
    CriticalSectionTokenPL(const CriticalSectionTokenPL& other) = default;
    // The last copy unlocks.
    ~CriticalSectionTokenPL() override {
        if (IsLastHolder()) m_lock->Unlock();
    }

private:
    AccessLock* m_lock;
};

class CriticalSectionPL : public AccessLock {
public:
    // A token that holds the lock. The section is changed by the locking
    // only, hence const.
    CriticalSectionTokenPL GetToken() const {
        return CriticalSectionTokenPL(const_cast<CriticalSectionPL&>(*this));
    }
};
