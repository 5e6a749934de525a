#include "runtime/threads/PortableThread.h"

#include <cstdio>

#include "runtime/threads/ThreadExitRoutines.h"
#include "runtime/unix/UnixThread.h"

namespace {

// How long a finished thread sleeps between looks at the abandoned flag.
constexpr long cAbandonPollNanoseconds = 1000000;

void SleepOneMillisecond() {
    timespec pause{0, cAbandonPollNanoseconds};
    nanosleep(&pause, nullptr);
}

// LaunchThread's record of one call, freed by the thread after the call.
struct LaunchRecord {
    PortableThreadFunction function;
    void* argument;
};

void LaunchThreadHelper(void* record) {
    LaunchRecord* launch = static_cast<LaunchRecord*>(record);
    try {
        launch->function(launch->argument);
    } catch (...) {
        // Nothing above a thread's function could catch it; the thread just ends.
    }
    delete launch;
}

}  // namespace

PortableThread::PortableThread(PortableThreadFunction function, void* argument, bool selfDeleting)
    : m_function(function), m_argument(argument), m_selfDeleting(selfDeleting) {}

bool PortableThread::RunPortableThread(PortableThreadFunction function, void* argument) {
    if (!function) return false;
    PortableThread* record = new PortableThread(function, argument, true);
    if (record->Start()) return true;
    delete record;
    return false;
}

PortableThread* PortableThread::CreatePortableThread(PortableThreadFunction function, void* argument) {
    PortableThread* record = CreatePortableThreadSuspended(function, argument);
    if (!record) return nullptr;
    if (record->Start()) return record;
    delete record;
    return nullptr;
}

PortableThread* PortableThread::CreatePortableThreadSuspended(PortableThreadFunction function, void* argument) {
    if (!function) return nullptr;
    return new PortableThread(function, argument, false);
}

bool PortableThread::Start() {
    if (!m_startPending) return true;
    UnixPlatform::ThreadAttributes attributes;
    const char* failedCall = nullptr;
    int error = attributes.Prepare(true, failedCall);
    if (error != 0) {
        std::fprintf(stderr, "Unable to %s (%d)\n", failedCall, error);
        return false;
    }
    // A self-deleting record may be freed by its thread before
    // pthread_create returns, so nothing of it is touched afterwards.
    bool selfDeleting = m_selfDeleting;
    m_startPending = false;
    pthread_t thread{};
    error = pthread_create(&thread, attributes.Get(), selfDeleting ? &WaitForCompletion : &WaitForAbandon, this);
    if (error != 0) {
        m_startPending = true;
        std::fprintf(stderr, "Unable to pthread_create (%d)\n", error);
        return false;
    }
    if (!selfDeleting) m_thread = thread;
    return true;
}

void PortableThread::Abandon() {
    if (m_startPending) {
        // No thread was started that could free the record.
        delete this;
        return;
    }
    m_abandoned.store(true);
}

void PortableThread::CallFunction() {
    try {
        m_function(m_argument);
    } catch (...) {
        // Nothing above a thread's function could catch it; the thread just ends.
    }
}

void* PortableThread::WaitForCompletion(void* record) {
    PortableThread* self = static_cast<PortableThread*>(record);
    self->CallFunction();
    delete self;
    DoThreadExitRoutines();
    return nullptr;
}

void* PortableThread::WaitForAbandon(void* record) {
    PortableThread* self = static_cast<PortableThread*>(record);
    self->CallFunction();
    self->Complete();
    while (!self->m_abandoned.load()) SleepOneMillisecond();
    delete self;
    DoThreadExitRoutines();
    return nullptr;
}

void LaunchThread(PortableThreadFunction function, void* argument) {
    if (!function) throw ThreadPoolError();
    LaunchRecord* record = new LaunchRecord{function, argument};
    if (PortableThread::RunPortableThread(&LaunchThreadHelper, record)) return;
    delete record;
    throw ThreadPoolError();
}
