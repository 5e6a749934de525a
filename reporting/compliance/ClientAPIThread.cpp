#include "reporting/compliance/ClientAPIThread.h"

#include <chrono>
#include <thread>

#include "reporting/compliance/ClientComplianceFiles.h"
#include "reporting/compliance/ClientComplianceLock.h"

namespace {

void RealSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

ClientAPIThread::ClientAPIThread(Sleeper sleep) : m_sleep(sleep ? std::move(sleep) : Sleeper(RealSleep)) {}

ClientAPIThread::~ClientAPIThread() { Stop(); }

bool ClientAPIThread::Start() {
    if (m_thread) return true;
    m_stop.store(false);
    m_thread = PortableThread::CreatePortableThread(&ClientAPIThread::ThreadFunction, this);
    return m_thread != nullptr;
}

void ClientAPIThread::Stop() {
    m_stop.store(true);
    if (!m_thread) return;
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
    if (!lock.Lock()) return;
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
        if (m_stop.load()) break;
        m_sleep(cPollMilliseconds);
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
        // The pass ends; the requester sees no response and times out.
        return true;
    }
}
