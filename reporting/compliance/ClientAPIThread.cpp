#include "reporting/compliance/ClientAPIThread.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLocations.h"
#include "reporting/compliance/ClientComplianceLock.h"
#include "foundation/errors/CaughtException.h"
#include "runtime/logs/EMsg.h"

namespace {

void RealSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// What a requester does to the request directory: a file written in place,
// or renamed into it; and the directory itself going.
constexpr uint32_t cRequestEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF;
// An inotify read gives whole events; room for many.
constexpr size_t cEventBufferSize = 4096;

void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ClientAPIThread::ClientAPIThread() {
    m_watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

ClientAPIThread::~ClientAPIThread() {
    Stop();
    CloseIfOpen(m_watchFd);
}

bool ClientAPIThread::Start() {
    if (m_thread) return true;
    m_stop.store(false);
    m_thread = PortableThread::CreatePortableThread(&ClientAPIThread::ThreadFunction, this);
    return m_thread != nullptr;
}

void ClientAPIThread::Stop() {
    m_stop.store(true);
    if (!m_thread) return;
    m_wake.Signal();
    while (!m_thread->Completed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_thread->Abandon();
    m_thread = nullptr;
}

void ClientAPIThread::ThreadFunction(void* self) { static_cast<ClientAPIThread*>(self)->Main(); }

bool ClientAPIThread::GetNewRequest(ClientComplianceRequest& request) {
    AccessLocker locker(m_lock);
    if (!m_newRequest) return false;
    m_newRequest = false;
    request = m_currentRequest;
    return true;
}

void ClientAPIThread::SetProgressPercent(uint32_t percent) {
    AccessLocker locker(m_lock);
    if (!m_newRequest) m_progressPercent = percent;
}

void ClientAPIThread::SetError(int32_t error) {
    AccessLocker locker(m_lock);
    if (!m_newRequest) m_error = error;
}

void ClientAPIThread::SetCompleteResponse(const ClientComplianceResponse& response) {
    AccessLocker locker(m_lock);
    if (m_newRequest) return;
    m_completeResponse = response;
    m_complete = true;
}

void ClientAPIThread::CleanUpAtStart() {
    ClientComplianceLock& lock = ClientComplianceLock::The();
    try {
        if (!lock.Lock()) return;
    } catch (...) {
        // Without the lock nothing is cleared: old files are read as new
        // requests later, as when another program holds it.
        EMsg::DebugMessage("Client API start-up clean-up skipped", CurrentExceptionName().Text());
        return;
    }
    try {
        ClientComplianceRequestIORelease();
        ClientComplianceResponseIORelease();
    } catch (...) {
        // Files that cannot go now are old requests read as new ones later.
    }
    lock.Unlock();
}

void ClientAPIThread::Main() {
    CleanUpAtStart();
    while (!m_stop.load()) {
        RunPass();
        m_passes.fetch_add(1);
        if (m_stop.load()) break;
        WaitForChange();
    }
}

void ClientAPIThread::WaitForChange() {
    // The watch is (re)made before the wait: a change between the pass and
    // the watch is then missed only for this wait, which the next pass after
    // a poll interval catches.
    bool wasWatching = m_watch >= 0;
    if (m_watch < 0 && m_watchFd >= 0) {
        m_watch = inotify_add_watch(m_watchFd, ClientComplianceLocations::RequestDirectory().FullPathName(),
                                    cRequestEvents | IN_ONLYDIR);
    }
    if (m_watch < 0 || !m_wake.Valid()) {
        RealSleep(cPollMilliseconds);
        return;
    }
    // A watch just made may have missed a request written since the pass.
    int timeout = wasWatching ? WakeEvent::cNoTimeout : static_cast<int>(cPollMilliseconds);
    if (m_wake.Wait({m_watchFd}, timeout) == WakeEvent::Result::Failed) {
        RealSleep(cPollMilliseconds);
        return;
    }
    alignas(inotify_event) char buffer[cEventBufferSize];
    for (;;) {
        ssize_t got = read(m_watchFd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The directory went: the next wait watches it anew.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                if (m_watch >= 0) inotify_rm_watch(m_watchFd, m_watch);
                m_watch = -1;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool ClientAPIThread::RunPass() {
    try {
        ClientComplianceRequest request;
        if (!ClientComplianceRequestIORead(request)) return false;
        // The request file disappearing tells the requester it was taken.
        ClientComplianceResponseIORelease();
        ClientComplianceRequestIORelease();
        ClientComplianceResponse response(request.type);
        if (request.type != cComplianceTypeProgress) {
            ClientComplianceResponseIOWrite(response);
            AccessLocker locker(m_lock);
            m_progressPercent = 0;
            m_error = 0;
            // A finished answer not yet delivered belongs to the request this
            // one replaces; the next Progress must not hand it out.
            m_complete = false;
            m_completeResponse = ClientComplianceResponse(cComplianceTypeProgress);
            m_currentRequest = request;
            m_newRequest = true;
            return true;
        }
        AccessLocker locker(m_lock);
        if (m_complete) {
            m_complete = false;
            m_progressPercent = 0;
            m_error = 0;
            ClientComplianceResponseIOWrite(m_completeResponse);
        } else if (m_error != 0) {
            response.m_progressState = ClientComplianceResponse::cStateError;
            response.m_progressError = m_error;
            ClientComplianceResponseIOWrite(response);
        } else {
            response.m_progressState = ClientComplianceResponse::cStateInProgress;
            response.m_progressPercent = m_progressPercent;
            ClientComplianceResponseIOWrite(response);
        }
        return true;
    } catch (...) {
        // The pass ends; the requester sees no response and times out, and
        // the event messages say why.
        EMsg::DebugMessage("Client API pass failed", CurrentExceptionName().Text());
        return true;
    }
}
