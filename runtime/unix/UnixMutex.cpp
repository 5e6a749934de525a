#include "runtime/unix/UnixMutex.h"

#include <cerrno>
#include <ctime>

namespace UnixPlatform {

namespace {

// Throws the code of a failed call made while the inner mutex is held,
// unlocking it first.
void ThrowUnlocking(pthread_mutex_t& inner, int code) {
    pthread_mutex_unlock(&inner);
    throw MutexError(code);
}

void LockInner(pthread_mutex_t& inner) {
    int error = pthread_mutex_lock(&inner);
    if (error != 0) throw MutexError(error);
}

// The monotonic clock's reading t from now.
timespec DeadlineAfter(TimeInterval t) {
    const long cNanosecondsPerSecond = 1000000000;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t micro = t.Microseconds() > 0 ? t.Microseconds() : 0;
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + static_cast<time_t>(micro / TimeInterval::cMicrosecondsPerSecond);
    long nanoseconds = now.tv_nsec + static_cast<long>(micro % TimeInterval::cMicrosecondsPerSecond) * 1000;
    if (nanoseconds >= cNanosecondsPerSecond) {
        nanoseconds -= cNanosecondsPerSecond;
        ++deadline.tv_sec;
    }
    deadline.tv_nsec = nanoseconds;
    return deadline;
}

}  // namespace

Mutex::Mutex() {
    int error = pthread_mutex_init(&m_inner, nullptr);
    if (error != 0) throw MutexError(error);
    pthread_condattr_t attributes;
    error = pthread_condattr_init(&attributes);
    if (error == 0) {
        error = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        if (error == 0) error = pthread_cond_init(&m_released, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    if (error != 0) {
        pthread_mutex_destroy(&m_inner);
        throw MutexError(error);
    }
}

Mutex::~Mutex() {
    pthread_cond_destroy(&m_released);
    pthread_mutex_destroy(&m_inner);
}

bool Mutex::Available() const { return m_count == 0 || pthread_equal(m_owner, pthread_self()); }

void Mutex::Acquire() {
    m_owner = pthread_self();
    ++m_count;
}

Mutex* WaitForMutex(Mutex& m) {
    LockInner(m.m_inner);
    while (!m.Available()) {
        int error = pthread_cond_wait(&m.m_released, &m.m_inner);
        if (error != 0) ThrowUnlocking(m.m_inner, error);
    }
    m.Acquire();
    pthread_mutex_unlock(&m.m_inner);
    return &m;
}

Mutex* TryMutex(Mutex& m) {
    LockInner(m.m_inner);
    if (!m.Available()) {
        pthread_mutex_unlock(&m.m_inner);
        return nullptr;
    }
    m.Acquire();
    pthread_mutex_unlock(&m.m_inner);
    return &m;
}

Mutex* TryMutex(Mutex& m, TimeInterval t) {
    timespec deadline = DeadlineAfter(t);
    LockInner(m.m_inner);
    while (!m.Available()) {
        int error = pthread_cond_timedwait(&m.m_released, &m.m_inner, &deadline);
        if (error == ETIMEDOUT) {
            // A release may have come with the time-out.
            if (m.Available()) break;
            pthread_mutex_unlock(&m.m_inner);
            return nullptr;
        }
        if (error != 0) ThrowUnlocking(m.m_inner, error);
    }
    m.Acquire();
    pthread_mutex_unlock(&m.m_inner);
    return &m;
}

void ReleaseMutex(Mutex* m) {
    if (!m) return;
    LockInner(m->m_inner);
    if (m->m_count > 0) --m->m_count;
    int error = 0;
    if (m->m_count == 0) error = pthread_cond_signal(&m->m_released);
    if (error != 0) ThrowUnlocking(m->m_inner, error);
    pthread_mutex_unlock(&m->m_inner);
}

}  // namespace UnixPlatform
