// ChunkHelperThread: a second thread that stores received chunks in the
// order they came, from copies in a ring of a few slots, so that the
// owner's thread can make its own digest of a chunk and receive the next
// ones meanwhile. The store function is the owner's (it writes a chunk and
// its records); it runs on the helper thread, one chunk at a time, and the
// owner touches what it touches only after End. After a chunk's store fails
// no later chunk is stored, so what is stored stays a prefix; the failure
// is thrown by the owner's next Post or End. The thread starts with the
// first Post and ends with Stop or the destructor. Everything here is
// called by the owner's thread only; the hand-over counters are atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

class ChunkHelperThread {
public:
    using StoreFunction = void (*)(void* owner, const char* data, size_t length, uint64_t offset);

    ChunkHelperThread(StoreFunction store, void* owner) : m_store(store), m_owner(owner) {}
    ~ChunkHelperThread() { Stop(); }
    ChunkHelperThread(const ChunkHelperThread&) = delete;
    ChunkHelperThread& operator=(const ChunkHelperThread&) = delete;

    // Copies the chunk into a free slot (waiting for one) and hands it to
    // the helper. Rethrows the failure of an earlier chunk. False, with
    // nothing taken, when no thread can be had: then and from there on the
    // caller stores its chunks itself.
    bool Post(const char* data, size_t length, uint64_t offset);
    // Waits until every chunk posted is stored; rethrows a failure.
    void End();
    // Waits for the chunks posted (a failure is dropped), ends the thread and
    // frees the slots.
    void Stop() noexcept;

private:
    // Enough slots to ride out a short stall of either thread; each holds
    // one chunk (up to a read of HttpGet).
    static constexpr uint32_t cSlots = 4;

    struct Slot {
        std::vector<char> data;
        uint64_t offset = 0;
    };

    void WaitForDone(uint32_t atLeast);
    void ThrowFailure();
    void Loop();

    const StoreFunction m_store;
    void* const m_owner;
    std::thread m_thread;
    bool m_unavailable = false;
    Slot m_slots[cSlots];
    // Written once by the helper, then m_failed raised; read by the owner
    // after it saw m_failed.
    std::exception_ptr m_failure;
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stopping{false};
    // Chunks posted by the owner and stored (or skipped) by the helper.
    std::atomic<uint32_t> m_posted{0};
    std::atomic<uint32_t> m_done{0};
};
