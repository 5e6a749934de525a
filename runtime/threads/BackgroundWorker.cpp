#include "runtime/threads/BackgroundWorker.h"

#include "runtime/threads/PortableThread.h"

BackgroundWorker::BackgroundWorker(bool startPaused, BackgroundWorkerPacing pacing)
    : m_pacing(pacing), m_startPaused(startPaused), m_paused(startPaused) {}

void BackgroundWorker::Launch() { LaunchThread(&ThreadRoutine, this); }

bool BackgroundWorker::Shutdown(uint32_t seconds) {
    m_shutdownRequested.store(true);
    return WaitFor(m_shutdownDone, seconds);
}

bool BackgroundWorker::Pause(uint32_t seconds) {
    m_pauseRequested.store(true);
    return WaitFor(m_pauseAcknowledged, seconds);
}

bool BackgroundWorker::Resume(uint32_t seconds) {
    m_resumeRequested.store(true);
    return WaitFor(m_resumeAcknowledged, seconds);
}

bool BackgroundWorker::WaitFor(const std::atomic<bool>& acknowledgement, uint32_t seconds) const {
    for (; !acknowledgement.load() && seconds > 0; --seconds) m_pacing.sleep(m_pacing.acknowledgementPollMilliseconds);
    return acknowledgement.load();
}

void BackgroundWorker::ThreadRoutine(void* worker) { static_cast<BackgroundWorker*>(worker)->WorkLoop(); }

void BackgroundWorker::TakeRequests() {
    // Each acknowledgement clears the opposite one, so that a later Pause or
    // Resume is not answered by an acknowledgement left from an earlier
    // request.
    if (m_pauseRequested.load()) {
        m_paused.store(true);
        m_resumeAcknowledged.store(false);
        m_pauseAcknowledged.store(true);
        m_pauseRequested.store(false);
        return;
    }
    if (m_resumeRequested.load()) {
        m_paused.store(false);
        m_pauseAcknowledged.store(false);
        m_resumeAcknowledged.store(true);
        m_resumeRequested.store(false);
    }
}

void BackgroundWorker::WorkLoop() {
    uint32_t wait = 0;
    m_paused.store(m_startPaused);
    for (;;) {
        if (m_shutdownRequested.load()) {
            // The acknowledgement comes last: once it is set the owner may
            // destroy the object, so nothing of it is touched afterwards.
            m_shutdownRequested.store(false);
            m_shutdownDone.store(true);
            return;
        }
        TakeRequests();
        if (!m_paused.load() && wait == 0) {
            try {
                wait = DoWork();
            } catch (const InterruptWorkException&) {
                wait = 0;
            } catch (...) {
                // Nothing above the worker's thread could catch it: the thread ends (see DoWork).
                return;
            }
        }
        wait = wait >= m_pacing.tickMilliseconds ? wait - m_pacing.tickMilliseconds : 0;
        m_pacing.sleep(m_pacing.tickMilliseconds);
    }
}
