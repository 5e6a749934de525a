// UnixPlatform::Mutex: a recursive, owner-aware mutex built on an inner
// mutex and a condition variable, with waiting, trying and timed-trying
// operations. Its fields are guarded by the inner mutex; any thread may use
// it, and only the owner releases it. It serves the OpenSSL lock callbacks.
// Every thread-library error other than 0 is thrown as MutexError with its code.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "foundation/errors/DebuggableException.h"
#include "foundation/time/TimeInterval.h"

namespace UnixPlatform {

class MutexError : public DebuggableException {
public:
    explicit MutexError(int code) : m_code(code) {}
    int Code() const { return m_code; }
    ZIV_EXCEPTION_NAME(MutexError)

private:
    int m_code;
};

class Mutex {
public:
    // Free (count 0). Throws MutexError when the inner mutex or the condition
    // variable cannot be made.
    Mutex();
    // Destroys both, ignoring errors. The mutex must be free.
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // The two steps used under the inner mutex: m is free or held by the
    // calling thread; the calling thread takes one more hold.
    bool Available() const;
    void Acquire();

private:
    friend Mutex* WaitForMutex(Mutex& m);
    friend Mutex* TryMutex(Mutex& m);
    friend Mutex* TryMutex(Mutex& m, TimeInterval t);
    friend void ReleaseMutex(Mutex* m);

    pthread_mutex_t m_inner;
    // Waits use the monotonic clock, so a timed try is not stretched or cut
    // short when the system time is set.
    pthread_cond_t m_released;
    pthread_t m_owner{};
    uint32_t m_count = 0;
};

// Waits until m is free or held by the caller, then takes it. Returns &m.
Mutex* WaitForMutex(Mutex& m);
// Takes m when it is free or held by the caller and returns &m; otherwise
// null at once.
Mutex* TryMutex(Mutex& m);
// As WaitForMutex, but waits at most t from the moment of the call; null
// when m is still held by another thread then. A t of 0 or less does not
// wait for a release.
Mutex* TryMutex(Mutex& m, TimeInterval t);
// Gives up one hold; the last wakes one waiter. Nothing for null. The caller
// must be the owner.
void ReleaseMutex(Mutex* m);

}  // namespace UnixPlatform
