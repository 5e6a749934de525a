#include "runtime/threads/BackgroundWorker.h"

#include "foundation/errors/CaughtException.h"
#include "runtime/logs/EMsg.h"
#include "runtime/threads/PortableThread.h"

#include <algorithm>
#include <chrono>

BackgroundWorker::BackgroundWorker(bool startPaused, BackgroundWorkerPacing pacing)
    : m_pacing(pacing), m_startPaused(startPaused), m_paused(startPaused) {}

BackgroundWorker::~BackgroundWorker() { std::lock_guard<std::mutex> settle(m_wakeLock); }

void BackgroundWorker::Launch() { LaunchThread(&ThreadRoutine, this); }

bool BackgroundWorker::Shutdown(uint32_t seconds) {
    SetAndWake(m_shutdownRequested, true);
    return WaitFor(m_shutdownDone, seconds);
}

bool BackgroundWorker::Pause(uint32_t seconds) {
    SetAndWake(m_pauseRequested, true);
    return WaitFor(m_pauseAcknowledged, seconds);
}

bool BackgroundWorker::Resume(uint32_t seconds) {
    SetAndWake(m_resumeRequested, true);
    return WaitFor(m_resumeAcknowledged, seconds);
}

bool BackgroundWorker::HasRequest() const {
    return m_shutdownRequested.load() || m_pauseRequested.load() || m_resumeRequested.load();
}

void BackgroundWorker::SetAndWake(std::atomic<bool>& flag, bool value) {
    // Under the lock, so that a waiter between its check and its wait does
    // not miss the wake-up, and so that the destructor waits for it.
    std::lock_guard<std::mutex> guard(m_wakeLock);
    flag.store(value);
    m_wake.notify_all();
}

bool BackgroundWorker::WaitFor(const std::atomic<bool>& acknowledgement, uint32_t seconds) const {
    if (WaitsOnEvents()) {
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait_for(lock, std::chrono::seconds(seconds), [&] { return acknowledgement.load(); });
        return acknowledgement.load();
    }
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
        SetAndWake(m_pauseAcknowledged, true);
        m_pauseRequested.store(false);
        return;
    }
    if (m_resumeRequested.load()) {
        m_paused.store(false);
        m_pauseAcknowledged.store(false);
        SetAndWake(m_resumeAcknowledged, true);
        m_resumeRequested.store(false);
    }
}

bool BackgroundWorker::TakeShutdown() {
    if (!m_shutdownRequested.load()) return true;
    m_shutdownRequested.store(false);
    // The acknowledgement comes last: once it is set (and the lock let go)
    // the owner may destroy the object, so nothing of it is touched
    // afterwards.
    SetAndWake(m_shutdownDone, true);
    return false;
}

void BackgroundWorker::WorkLoop() {
    m_paused.store(m_startPaused);
    if (WaitsOnEvents()) {
        EventLoop();
        return;
    }
    TickLoop();
}

bool BackgroundWorker::RunWork(uint32_t& wait) {
    try {
        wait = DoWork();
    } catch (const InterruptWorkException&) {
        wait = 0;
    } catch (...) {
        // Nothing above the worker's thread could catch it: the thread ends
        // (see DoWork), and the event messages say why.
        EMsg::DebugMessage("Background worker ended by", CurrentExceptionName().Text());
        return false;
    }
    return true;
}

void BackgroundWorker::TickLoop() {
    uint32_t wait = 0;
    for (;;) {
        if (!TakeShutdown()) return;
        TakeRequests();
        if (!m_paused.load() && wait == 0) {
            if (!RunWork(wait)) return;
        }
        wait = wait >= m_pacing.tickMilliseconds ? wait - m_pacing.tickMilliseconds : 0;
        m_pacing.sleep(m_pacing.tickMilliseconds);
    }
}

void BackgroundWorker::EventLoop() {
    using Clock = std::chrono::steady_clock;
    const uint32_t tick = std::max<uint32_t>(m_pacing.tickMilliseconds, 1);
    Clock::time_point due = Clock::now();
    for (;;) {
        if (!TakeShutdown()) return;
        TakeRequests();
        if (!m_paused.load() && Clock::now() >= due) {
            uint32_t wait = 0;
            if (!RunWork(wait)) return;
            // The next call as many whole ticks later as the tick loop makes
            // it, at least one.
            const uint64_t ticks = std::max<uint64_t>(1, (uint64_t{wait} + tick - 1) / tick);
            due = Clock::now() + std::chrono::milliseconds(ticks * tick);
        }
        std::unique_lock<std::mutex> lock(m_wakeLock);
        auto requested = [&] { return HasRequest(); };
        if (m_paused.load()) {
            m_wake.wait(lock, requested);
            continue;
        }
        m_wake.wait_until(lock, due, requested);
    }
}
