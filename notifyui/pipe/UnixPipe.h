// UnixPipe: the notification program's end of the link to the agent. A
// reader thread reads the agent's frames from the read descriptor into the
// read queue; a writer thread empties the write queue into frames on the
// write descriptor every 100 ms; the main thread only looks at Killed. The
// pipe lives on the heap, shared by reference counting: main and each
// thread hold one reference, and ReleaseUnixPipe by the last holder deletes
// it. The killed flag and the thread records are guarded by the state lock,
// the count by the reference lock (never both held). Nothing here throws: a
// bad frame, end of file, a failed write or an empty message to send kill
// the pipe, which the agent sees as the end of its read pipe.
#pragma once

#include <cstdint>

#include "runtime/threads/AccessLock.h"
#include "uilink/UIMessageQueue.h"

class PortableThread;

class UnixPipe {
public:
    // No descriptors, no threads, not killed; the queues must outlive the pipe.
    UnixPipe(UIMessageQueue& readQueue, UIMessageQueue& writeQueue);
    UnixPipe(const UnixPipe&) = delete;
    UnixPipe& operator=(const UnixPipe&) = delete;
    // Closes the write descriptor, then the read one, each unless it is 0.
    ~UnixPipe();

    // Takes the descriptors and starts the reader, then the writer; true only
    // when both run. A writer that does not start leaves the reader running.
    bool Start(int readFd, int writeFd);
    // Ends the link once: the write descriptor is pointed at /dev/null (not
    // closed: the writer may be inside write on it, and a closed number
    // could be reused under it), so the agent reads end of file; the threads
    // are let go. Any thread, any number of times.
    void Kill();
    bool Killed() const;

    uint32_t AddReference();
    // Decrements unless already 0; returns the new count.
    uint32_t RemoveReference();
    uint32_t GetRefCount() const;

    // The two thread bodies, public so that the fuzz target can run the reader
    // on its own thread: each runs until the link ends, then kills it.
    void ServiceReadLoop();
    void ServiceWriteLoop();

private:
    static void ReadThreadEntry(void* pipe);
    static void WriteThreadEntry(void* pipe);
    // Creates and starts a thread holding one reference; null when it fails
    // (the reference is given back).
    PortableThread* StartThread(void (*entry)(void*));

    mutable AccessLock m_stateLock;
    bool m_killed = false;
    PortableThread* m_readThread = nullptr;
    PortableThread* m_writeThread = nullptr;
    int m_readFd = 0;
    int m_writeFd = 0;
    UIMessageQueue& m_readQueue;
    UIMessageQueue& m_writeQueue;
    mutable AccessLock m_refLock;
    uint32_t m_refCount = 0;
};

// Drops the holder's reference; the last one deletes the pipe. The holder
// is null afterwards. Nothing thrown.
void ReleaseUnixPipe(UnixPipe*& holder);
