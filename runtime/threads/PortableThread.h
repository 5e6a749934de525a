// PortableThread: runs a function on a detached thread (stack of at least
// 512 KiB). Either the thread is forgotten at once (RunPortableThread,
// LaunchThread) and frees its record when the function returns, or an owner
// keeps the record (CreatePortableThread), polls Completed() and calls
// Abandon() exactly once, after which the thread frees the record as soon as
// the function has returned. Exceptions escaping the function are swallowed;
// the per-thread exit routines run as the thread's last step. The abandoned
// and completed flags are atomic: the owner writes one, the thread the other.
// Start and Abandon are the owner's and must not overlap: an owner that may
// call them from two threads serialises them itself.
#pragma once

#include <atomic>

#include <pthread.h>

// Thrown by LaunchThread when its thread cannot start. A marker: not a
// DebuggableException, caught by type only.
struct ThreadPoolError {};

using PortableThreadFunction = void (*)(void* argument);

class PortableThread {
public:
    PortableThread(const PortableThread&) = delete;
    PortableThread& operator=(const PortableThread&) = delete;

    // False for a null function; otherwise starts the function on a
    // self-deleting thread; false (nothing left behind) when it cannot start.
    static bool RunPortableThread(PortableThreadFunction function, void* argument);
    // Null for a null function; otherwise starts the function on a thread
    // whose record the owner keeps. Null (nothing left behind) when it cannot
    // start.
    static PortableThread* CreatePortableThread(PortableThreadFunction function, void* argument);
    // The same record, not started yet: the owner calls Start later.
    static PortableThread* CreatePortableThreadSuspended(PortableThreadFunction function, void* argument);

    // Starts the thread; true at once when it was started before. A failing
    // thread-library call prints "Unable to <call> (<error>)" on standard
    // error and returns false; the record then stays unstarted and may be
    // started again or abandoned.
    bool Start();
    // The owner lets go: after this call it must not touch the record again.
    // The function runs to its end; the record is then freed by the thread,
    // or here at once when no thread was ever started.
    void Abandon();
    // The function has returned (set by the thread itself).
    bool Completed() const { return m_completed.load(); }
    void Complete() { m_completed.store(true); }

private:
    PortableThread(PortableThreadFunction function, void* argument, bool selfDeleting);
    ~PortableThread() = default;

    // The thread routines: self-deleting, and kept by an owner.
    static void* WaitForCompletion(void* record);
    static void* WaitForAbandon(void* record);
    // Calls the function, swallowing what escapes it.
    void CallFunction();

    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_completed{false};
    PortableThreadFunction m_function;
    void* m_argument;
    bool m_startPending = true;
    bool m_selfDeleting;
    pthread_t m_thread{};
};

// Starts function(argument) on a self-deleting thread; exceptions escaping
// it are swallowed. Throws ThreadPoolError when the thread cannot start (or
// the function is null).
void LaunchThread(PortableThreadFunction function, void* argument);
