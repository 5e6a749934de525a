#include "transport/http/ChunkHelperThread.h"

#include <system_error>
#include <utility>

bool ChunkHelperThread::Post(void* argument, void (*run)(void*)) {
    if (m_unavailable) return false;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            m_unavailable = true;  // the caller digests on its own thread
            return false;
        }
    }
    m_argument = argument;
    m_run = run;
    m_running = true;
    m_posted.fetch_add(1, std::memory_order_release);
    m_posted.notify_one();
    return true;
}

void ChunkHelperThread::End() {
    if (!m_running) return;
    const uint32_t posted = m_posted.load(std::memory_order_relaxed);
    for (uint32_t done; (done = m_done.load(std::memory_order_acquire)) != posted;) m_done.wait(done);
    m_running = false;
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr)) std::rethrow_exception(failure);
}

void ChunkHelperThread::Stop() noexcept {
    if (!m_thread.joinable()) return;
    try {
        End();
    } catch (...) {
        // The owner is unwinding from its own failure; the job's is dropped.
    }
    m_stopping = true;
    m_posted.fetch_add(1, std::memory_order_release);
    m_posted.notify_one();
    m_thread.join();
    m_stopping = false;
    m_posted.store(0, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
}

void ChunkHelperThread::Loop() {
    for (uint32_t seen = 0;;) {
        m_posted.wait(seen, std::memory_order_acquire);
        seen = m_posted.load(std::memory_order_acquire);
        if (m_stopping) return;
        try {
            m_run(m_argument);
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_done.store(seen, std::memory_order_release);
        m_done.notify_one();
    }
}
