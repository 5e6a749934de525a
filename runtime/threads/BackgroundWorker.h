// BackgroundWorker: a worker thread that calls DoWork on a 100 ms tick and
// is paused, resumed and shut down through request and acknowledgement
// flags. The owner writes the requests, the worker the acknowledgements and
// the paused state; all are atomic. With the real sleep the worker waits on
// a condition variable for the whole wait DoWork asked for (in ticks) or a
// request, whichever comes first, and the owner for the acknowledgement, so
// that an idle worker wakes only when its work is due; with a sleep of a
// test's own both poll (the worker each tick, the owner once a second), so
// that tests run in milliseconds and can count ticks. The object must
// outlive its thread: the owner destroys it only after Shutdown returned
// true. m_wakeLock guards nothing but the waits' wake-ups.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "runtime/threads/MilliSecondSleep.h"

// Thrown by DoWork to be called again on the next tick. A marker: not a
// DebuggableException, caught by type only.
struct InterruptWorkException {};

struct BackgroundWorkerPacing {
    // The work loop's tick: the sleep between two looks at the requests.
    uint32_t tickMilliseconds = 100;
    // The owner's sleep between two looks at an acknowledgement; Shutdown,
    // Pause and Resume count their seconds in these.
    uint32_t acknowledgementPollMilliseconds = 1000;
    // How both sides sleep.
    void (*sleep)(uint32_t milliseconds) = &MilliSecondSleep;
};

class BackgroundWorker {
public:
    // All flags false; paused from here on when startPaused is set, so the
    // owner sees the paused state before the thread has started.
    explicit BackgroundWorker(bool startPaused, BackgroundWorkerPacing pacing = BackgroundWorkerPacing());
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;
    // Waits until the worker has let go of the wake-up lock (after its last
    // acknowledgement).
    virtual ~BackgroundWorker();

    // One piece of work, on the worker's thread; returns the milliseconds to
    // wait before the next call (counted in ticks, at least one tick apart).
    // InterruptWorkException asks for a call on the next tick; any other
    // exception ends the worker thread without a shutdown acknowledgement.
    virtual uint32_t DoWork() = 0;

    // Starts the worker thread. Throws ThreadPoolError when it cannot start.
    void Launch();

    // Each sets its request, then waits while the acknowledgement is not set
    // and seconds remain, one poll per second; returns the acknowledgement.
    // With 0 seconds nothing is waited. A request not acknowledged in time
    // stays set and is acted on when the worker gets to it.
    bool Shutdown(uint32_t seconds);
    bool Pause(uint32_t seconds);
    bool Resume(uint32_t seconds);

    // The worker's current state, read by the service loop to decide whether
    // to pause or resume.
    bool Paused() const { return m_paused.load(); }
    // The worker acknowledged the shutdown; its thread no longer touches the
    // object.
    bool ShutdownDone() const { return m_shutdownDone.load(); }

protected:
    // The owner's pending requests, read by the work to cut long work short
    // (from any thread: a stop check of a transfer asks them too).
    bool ShutdownRequested() const { return m_shutdownRequested.load(); }
    bool PauseRequested() const { return m_pauseRequested.load(); }

private:
    static void ThreadRoutine(void* worker);
    // The work loop; returns when the worker ends.
    void WorkLoop();
    // Handles the pause and resume requests of one tick.
    void TakeRequests();
    bool WaitFor(const std::atomic<bool>& acknowledgement, uint32_t seconds) const;
    // The real sleep: waits on events instead of ticks.
    bool WaitsOnEvents() const { return m_pacing.sleep == &MilliSecondSleep; }
    bool HasRequest() const;
    // Sets a request or an acknowledgement, and wakes the other side.
    void SetAndWake(std::atomic<bool>& flag, bool value);
    // The work loop of each kind of waiting.
    // One call of DoWork: false when it threw what ends the thread.
    bool RunWork(uint32_t& wait);
    void TickLoop();
    void EventLoop();
    // False when the worker is to end now.
    bool TakeShutdown();

    const BackgroundWorkerPacing m_pacing;
    const bool m_startPaused;
    std::atomic<bool> m_shutdownRequested{false};
    std::atomic<bool> m_shutdownDone{false};
    std::atomic<bool> m_pauseRequested{false};
    std::atomic<bool> m_pauseAcknowledged{false};
    std::atomic<bool> m_resumeRequested{false};
    std::atomic<bool> m_resumeAcknowledged{false};
    std::atomic<bool> m_paused;
    mutable std::mutex m_wakeLock;
    mutable std::condition_variable m_wake;
};

// Pauses a worker for a scope: Pause(seconds) now, Resume(seconds) at the end.
class PauseBackgroundWorker {
public:
    PauseBackgroundWorker(BackgroundWorker& worker, uint32_t seconds) : m_worker(worker), m_seconds(seconds) {
        m_worker.Pause(m_seconds);
    }
    ~PauseBackgroundWorker() { m_worker.Resume(m_seconds); }
    PauseBackgroundWorker(const PauseBackgroundWorker&) = delete;
    PauseBackgroundWorker& operator=(const PauseBackgroundWorker&) = delete;

private:
    BackgroundWorker& m_worker;
    uint32_t m_seconds;
};
