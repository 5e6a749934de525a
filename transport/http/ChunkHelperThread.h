// ChunkHelperThread: a second thread that runs one job at a time beside its
// owner's thread, so that a received chunk is stored (written and digested)
// while the owner makes its own digest of it and receives the next one. The
// owner hands a job with Begin and collects it with End; between the two
// the job and its data belong to the helper. The thread starts with the
// first Begin and ends with Stop or the destructor. Everything here is
// called by the owner's thread only; the hand-over counters are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>

class ChunkHelperThread {
public:
    ChunkHelperThread() = default;
    ~ChunkHelperThread() { Stop(); }
    ChunkHelperThread(const ChunkHelperThread&) = delete;
    ChunkHelperThread& operator=(const ChunkHelperThread&) = delete;

    // Starts job() on the helper thread; job must stay alive until End.
    // False, with nothing started, when no thread can be had (then and from
    // there on the caller runs the job itself). Never throws.
    template <typename Job>
    bool Begin(Job& job) {
        return Post(&job, [](void* argument) { (*static_cast<Job*>(argument))(); });
    }
    // Waits for the job begun last; rethrows what it threw. Without a job
    // begun, returns at once.
    void End();
    // Waits for a running job (its exception is dropped) and ends the thread.
    void Stop() noexcept;

private:
    bool Post(void* argument, void (*run)(void*));
    void Loop();

    std::thread m_thread;
    bool m_unavailable = false;
    bool m_running = false;
    void* m_argument = nullptr;
    void (*m_run)(void*) = nullptr;
    std::exception_ptr m_failure;
    bool m_stopping = false;
    // Raised by the owner for each job (and to stop), by the helper when done.
    std::atomic<uint32_t> m_posted{0};
    std::atomic<uint32_t> m_done{0};
};
