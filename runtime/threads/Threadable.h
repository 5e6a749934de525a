// Threadable: a reference-counted object whose Main runs on its own detached
// thread (stack of at least 512 KiB); ThreadableRef: a counted reference to
// one. The owner holds one reference and the running thread another; the
// object is deleted with the last, so either side may let go first (an owner
// abandons the object by destroying its reference). The owner polls the
// finished, time-out and exception flags, which are atomic; the reference
// count changes only under the object's own AccessLock.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/threads/AccessLock.h"

class Threadable {
public:
    // References 0, flags false, not started.
    Threadable() = default;
    Threadable(const Threadable&) = delete;
    Threadable& operator=(const Threadable&) = delete;

    // The work of the thread; an exception escaping it sets the
    // unhandled-exception flag and is swallowed.
    virtual void Main() = 0;
    virtual ~Threadable() = default;

    // Both return the new count; RemoveReference never goes below 0.
    uint32_t AddReference();
    uint32_t RemoveReference();

    // Starts the thread running Main on a reference of its own. A second Run
    // after one that started a thread does nothing. When the thread cannot
    // be started nothing is started and nothing reported; call it through a
    // ThreadableRef, whose reference keeps the object alive meanwhile.
    void Run();

    void ThreadFinished() { m_finished.store(true); }
    void UnhandledException() { m_unhandledException.store(true); }
    bool GetFinished() const { return m_finished.load(); }
    bool GetTimeoutAbort() const { return m_timeoutAbort.load(); }
    bool GetUnhandledException() const { return m_unhandledException.load(); }

protected:
    // Set by derived classes that give up their work because a time limit
    // ran out; the base never sets it.
    void SetTimeoutAbort() { m_timeoutAbort.store(true); }

private:
    // The thread routine, given its own heap ThreadableRef: Main, the flags,
    // the reference dropped (deleting the object when the owner has let go),
    // then the per-thread exit routines.
    static void* WindowsThreadFunc(void* reference);

    AccessLock m_lock;
    uint32_t m_references = 0;  // guarded by m_lock
    bool m_started = false;     // guarded by m_lock
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_unhandledException{false};
    std::atomic<bool> m_timeoutAbort{false};
};

// A counted reference to a Threadable, or to nothing. The destructor of the
// last reference deletes the object. Each ThreadableRef belongs to one
// thread; the object it refers to may be shared.
class ThreadableRef {
public:
    // Takes a reference when the pointer is not null.
    explicit ThreadableRef(Threadable* object = nullptr);
    ThreadableRef(const ThreadableRef& other);
    ThreadableRef& operator=(const ThreadableRef& other);
    // Drops the reference, deleting the object at 0; exceptions there are
    // swallowed.
    ~ThreadableRef();

    // Forward to the object when there is one.
    void Main();
    void ThreadFinished();
    void UnhandledException();
    void Run();
    // True without an object, otherwise the object's flag.
    bool GetFinished() const { return !m_object || m_object->GetFinished(); }
    bool GetTimeoutAbort() const { return !m_object || m_object->GetTimeoutAbort(); }
    bool GetUnhandledException() const { return m_object && m_object->GetUnhandledException(); }
    Threadable* GetThreadable() const { return m_object; }

private:
    void Release();

    Threadable* m_object;
};
