// ClientAPIThread: the agent's side of the compliance file exchange, on a
// thread of its own. It looks for "request.xml" whenever the request
// directory changes (inotify), and every 200 ms while the directory cannot be
// watched (a real sleep: the wait is for another program's file); it answers at
// once from what it knows (an Open or Close with its type alone, a Progress
// with the stored complete response, the error code or the percent), and
// leaves Open and Close requests for the main thread, which takes them with
// GetNewRequest and reports back with SetProgressPercent, SetError and
// SetCompleteResponse. The thread never evaluates anything itself.
//
// Threads: Main runs on the compliance thread; the four operations above on
// the main thread. Every shared field is under m_lock, and answers to
// Progress requests are built and written while it is held. Nothing here
// throws: a file error ends one pass of the loop, and the requester times
// out. The object must outlive its thread; Stop (tests and shutdown) makes
// Main return after its current pass.
#pragma once

#include <atomic>
#include <cstdint>

#include "reporting/compliance/ClientComplianceRequest.h"
#include "reporting/compliance/ClientComplianceResponse.h"
#include "runtime/threads/AccessLock.h"
#include "runtime/threads/PortableThread.h"
#include "runtime/threads/WakeEvent.h"

class ClientAPIThread {
public:
    static constexpr uint32_t cPollMilliseconds = 200;

    // Opens the watch of the request directory; no thread yet.
    ClientAPIThread();
    // Stops the thread and waits for it when one was started.
    ~ClientAPIThread();
    ClientAPIThread(const ClientAPIThread&) = delete;
    ClientAPIThread& operator=(const ClientAPIThread&) = delete;

    // Starts Main on a thread kept by this object; false when it cannot start.
    bool Start();
    // Makes Main return after its current pass; waits for that when started.
    void Stop();

    // Main thread: the request waiting to be taken, once.
    bool GetNewRequest(ClientComplianceRequest& request);
    // Main thread: each ignored while a new request waits to be taken, so a
    // report about an abandoned request never answers its successor.
    void SetProgressPercent(uint32_t percent);
    void SetError(int32_t error);
    void SetCompleteResponse(const ClientComplianceResponse& response);

    // The thread body: the start-up clean-up, then a pass at every change of
    // the request directory (or every 200 ms, see above).
    void Main();
    // The passes Main has run.
    uint32_t Passes() const { return m_passes.load(); }
    // The start-up clean-up: when the lock file is free, old request and
    // response files are deleted; while another process holds it, nothing.
    static void CleanUpAtStart();
    // One pass: reads a request and answers it; false when there was none.
    bool RunPass();

private:
    static void ThreadFunction(void* self);
    // Waits for a change of the request directory, Stop, or (while the
    // directory cannot be watched) the poll interval.
    void WaitForChange();

    AccessLock m_lock;
    ClientComplianceRequest m_currentRequest;
    ClientComplianceResponse m_completeResponse{cComplianceTypeProgress};
    uint32_t m_progressPercent = 0;
    bool m_complete = false;
    bool m_newRequest = false;
    int32_t m_error = 0;

    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_passes{0};
    // The request directory's watch (inotify; -1 while none), used by the
    // compliance thread only, and Stop's wake-up.
    int m_watchFd = -1;
    int m_watch = -1;
    WakeEvent m_wake;
    PortableThread* m_thread = nullptr;
};
