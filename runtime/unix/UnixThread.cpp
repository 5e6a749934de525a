#include "runtime/unix/UnixThread.h"

#include "runtime/threads/ThreadExitRoutines.h"

namespace {

// Set by constant initialisation, so it holds before any static constructor
// can start a thread.
constinit uint32_t gMinimumThreadStackSize = DefaultThreadStackSize();

}  // namespace

namespace UnixPlatform {

uint32_t MinimumThreadStackSize() { return gMinimumThreadStackSize; }

ThreadAttributes::~ThreadAttributes() {
    if (m_initialised) pthread_attr_destroy(&m_attributes);
}

int ThreadAttributes::Prepare(bool detached, const char*& failedCall) {
    int error = pthread_attr_init(&m_attributes);
    if (error != 0) {
        failedCall = "pthread_attr_init";
        return error;
    }
    m_initialised = true;
    error = pthread_attr_setdetachstate(&m_attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    if (error != 0) {
        failedCall = "pthread_attr_setdetachstate";
        return error;
    }
    size_t stackSize = 0;
    error = pthread_attr_getstacksize(&m_attributes, &stackSize);
    if (error != 0) {
        failedCall = "pthread_attr_getstacksize";
        return error;
    }
    if (stackSize >= MinimumThreadStackSize()) return 0;
    error = pthread_attr_setstacksize(&m_attributes, MinimumThreadStackSize());
    if (error != 0) {
        failedCall = "pthread_attr_setstacksize";
        return error;
    }
    return 0;
}

ThreadIdentifier CreateThread(Callable& callable) {
    ThreadAttributes attributes;
    const char* failedCall = nullptr;
    int error = attributes.Prepare(false, failedCall);
    if (error != 0) throw ThreadError(error);
    pthread_t thread{};
    error = pthread_create(&thread, attributes.Get(), &ThreadFunction, &callable);
    if (error != 0) throw ThreadError(error);
    return thread;
}

void JoinThread(ThreadIdentifier identifier) {
    if (identifier == 0) return;
    int error = pthread_join(identifier, nullptr);
    if (error != 0) throw ThreadError(error);
}

ThreadIdentifier CurrentThreadIdentifier() { return pthread_self(); }

void* ThreadFunction(void* callable) {
    try {
        (*static_cast<Callable*>(callable))();
    } catch (...) {
        // Nothing above a thread's start routine could catch it.
    }
    DoThreadExitRoutines();
    return nullptr;
}

}  // namespace UnixPlatform
