// The thread layer over POSIX threads: the stack-size rule every thread of
// the agent follows, the attributes that carry it, and joinable threads for
// code that waits for its threads (UnixPlatform::CreateThread). The detached
// threads of the agent are started through runtime/PortableThread.h,
// runtime/Threadable.h and runtime/BackgroundWorker.h, which use this layer.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "foundation/errors/DebuggableException.h"

// 512 KiB: the least stack a thread of the agent gets.
constexpr uint32_t DefaultThreadStackSize() { return 0x80000; }

namespace UnixPlatform {

// The process-wide minimum stack size, DefaultThreadStackSize() from before
// main on. A thread whose default stack is smaller gets exactly this size; a
// larger default stays.
uint32_t MinimumThreadStackSize();

// A failing thread-library call; what() is the class name, Code() the error
// number the library returned.
class ThreadError : public DebuggableException {
public:
    explicit ThreadError(int code) : m_code(code) {}
    int Code() const { return m_code; }
    ZIV_EXCEPTION_NAME(ThreadError)

private:
    int m_code;
};

// Thread attributes with the stack-size rule, destroyed with the object.
// Owned by the thread that starts a thread.
class ThreadAttributes {
public:
    ThreadAttributes() = default;
    ~ThreadAttributes();
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    // Initialises the attributes, sets the detach state and raises the stack
    // to the minimum when the default is smaller. Returns 0, or the error
    // number of the failing call, whose name is put in failedCall (for
    // example "pthread_attr_setstacksize").
    int Prepare(bool detached, const char*& failedCall);
    const pthread_attr_t* Get() const { return &m_attributes; }

private:
    pthread_attr_t m_attributes{};
    bool m_initialised = false;
};

// The thread identifier of the thread library. It is as wide as pthread_t
// (64 bits here), so it is not narrowed to 32 bits.
using ThreadIdentifier = pthread_t;

// What a joinable thread runs. The starter keeps it alive until JoinThread.
class Callable {
public:
    virtual ~Callable() = default;
    virtual void operator()() = 0;
};

// Starts a joinable thread (stack rule above) that runs ThreadFunction on
// the callable: the callable's call operator (an escaping exception is
// swallowed), then the per-thread exit routines. Throws ThreadError with the
// failing call's code. Returns the thread's identifier.
ThreadIdentifier CreateThread(Callable& callable);
// Waits for the thread to end; nothing for 0. Throws ThreadError.
void JoinThread(ThreadIdentifier identifier);
// The calling thread's identifier.
ThreadIdentifier CurrentThreadIdentifier();

// The start routine of CreateThread's threads.
void* ThreadFunction(void* callable);

}  // namespace UnixPlatform
