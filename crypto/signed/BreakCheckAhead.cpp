#include "crypto/signed/BreakCheckAhead.h"

#include <sched.h>

#include <system_error>

#include "foundation/streams/LineCutter.h"

namespace {

// Looks at the check's progress this often before sleeping on it: the check
// runs many times faster than the digest, so the digest waits only for the
// first slice, or when the check's thread was put off the processor.
constexpr int cLooksBeforeSleeping = 256;

// False when the calling thread may run on one processor only: a second
// thread would then take turns with it and only add the switches.
bool SecondProcessorUsable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return true;
    return CPU_COUNT(&set) >= 2;
}

}  // namespace

bool BreakCheckAhead::Start(const byte* start, const byte* end) {
    Finish();
    m_start = start;
    m_end = end;
    m_passed.store(start, std::memory_order_relaxed);
    m_stopped.store(start == end, std::memory_order_relaxed);
    m_leave.store(false, std::memory_order_relaxed);
    m_moves.store(0, std::memory_order_relaxed);
    if (start == end) return true;
    if (!SecondProcessorUsable()) {
        m_stopped.store(true, std::memory_order_relaxed);
        return false;
    }
    try {
        m_thread = std::thread([this] { Check(); });
    } catch (const std::system_error&) {
        // Nothing was started and nothing waits on it: the owner checks the
        // run on its own thread, as it does for a short run.
        m_stopped.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void BreakCheckAhead::Check() {
    const byte* p = m_start;
    while (p != m_end && !m_leave.load(std::memory_order_relaxed)) {
        const byte* sliceEnd = static_cast<size_t>(m_end - p) > cSlice ? p + cSlice : m_end;
        // A slice never ends between the CR and LF of a pair.
        if (sliceEnd != m_end && sliceEnd[-1] == '\r') ++sliceEnd;
        if (!LineCutter::AllBreaksCRLF(m_start, p, sliceEnd, m_end)) break;
        p = sliceEnd;
        m_passed.store(p, std::memory_order_release);
        m_moves.fetch_add(1, std::memory_order_release);
        m_moves.notify_one();
    }
    m_stopped.store(true, std::memory_order_release);
    m_moves.fetch_add(1, std::memory_order_release);
    m_moves.notify_one();
}

const byte* BreakCheckAhead::WaitPast(const byte* from) {
    for (int looks = 0;; ++looks) {
        // The count first: a move after it wakes the sleep below at once.
        const uint32_t moves = m_moves.load(std::memory_order_acquire);
        const byte* const passed = m_passed.load(std::memory_order_acquire);
        if (passed != from) return passed;
        if (m_stopped.load(std::memory_order_acquire)) {
            // m_passed may have moved between the two loads.
            return m_passed.load(std::memory_order_acquire);
        }
        if (looks < cLooksBeforeSleeping) {
            std::this_thread::yield();
        } else {
            m_moves.wait(moves, std::memory_order_acquire);
        }
    }
}

void BreakCheckAhead::Finish() {
    if (!m_thread.joinable()) return;
    m_leave.store(true, std::memory_order_relaxed);
    m_thread.join();
}
