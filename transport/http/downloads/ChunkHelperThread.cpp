#include "transport/http/downloads/ChunkHelperThread.h"

#include <system_error>

bool ChunkHelperThread::Post(const char* data, size_t length, uint64_t offset) {
    if (m_unavailable) return false;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            m_unavailable = true;  // the caller stores its chunks itself
            return false;
        }
    }
    const uint32_t posted = m_posted.load(std::memory_order_relaxed);
    WaitForDone(posted - cSlots + 1);
    ThrowFailure();
    Slot& slot = m_slots[posted % cSlots];
    slot.data.assign(data, data + length);
    slot.offset = offset;
    m_posted.store(posted + 1, std::memory_order_release);
    m_posted.notify_one();
    return true;
}

void ChunkHelperThread::End() {
    if (!m_thread.joinable()) return;
    WaitForDone(m_posted.load(std::memory_order_relaxed));
    ThrowFailure();
}

void ChunkHelperThread::Stop() noexcept {
    if (!m_thread.joinable()) return;
    WaitForDone(m_posted.load(std::memory_order_relaxed));
    m_stopping.store(true, std::memory_order_relaxed);
    m_posted.fetch_add(1, std::memory_order_release);
    m_posted.notify_one();
    m_thread.join();
    m_stopping.store(false, std::memory_order_relaxed);
    m_posted.store(0, std::memory_order_relaxed);
    m_done.store(0, std::memory_order_relaxed);
    m_failed.store(false, std::memory_order_relaxed);
    m_failure = nullptr;
    // An idle handler keeps no megabytes of copies.
    for (Slot& slot : m_slots) std::vector<char>().swap(slot.data);
}

// The counters wrap; the distance from done to posted never exceeds cSlots.
void ChunkHelperThread::WaitForDone(uint32_t atLeast) {
    for (uint32_t done; static_cast<int32_t>(atLeast - (done = m_done.load(std::memory_order_acquire))) > 0;) {
        m_done.wait(done, std::memory_order_acquire);
    }
}

void ChunkHelperThread::ThrowFailure() {
    if (m_failed.load(std::memory_order_acquire)) std::rethrow_exception(m_failure);
}

void ChunkHelperThread::Loop() {
    for (uint32_t done = 0;;) {
        m_posted.wait(done, std::memory_order_acquire);
        if (m_stopping.load(std::memory_order_relaxed)) return;
        const uint32_t posted = m_posted.load(std::memory_order_acquire);
        for (; done != posted; ++done) {
            const Slot& slot = m_slots[done % cSlots];
            if (!m_failure) {
                try {
                    m_store(m_owner, slot.data.data(), slot.data.size(), slot.offset);
                } catch (...) {
                    m_failure = std::current_exception();
                    m_failed.store(true, std::memory_order_release);
                }
            }
            m_done.store(done + 1, std::memory_order_release);
            m_done.notify_one();
        }
    }
}
