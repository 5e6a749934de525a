// WakeEvent: how a thread that serves other threads and descriptors sleeps
// until there is something to do. Other threads Signal it; the serving
// thread Waits for a signal, for one of its descriptors to become readable,
// or for a time-out, whichever comes first. Linux: an eventfd and poll().
// A signal given while nobody waits is kept for the next Wait, and many
// signals before a Wait count as one, so a writer signals after each change
// and the waiter looks at every source after each Wait.
//
// Threads: Signal from any thread, also from a signal handler (it is one
// write()); Wait from one thread at a time. The object must outlive every
// thread that may signal it. Nothing here throws.
#pragma once

#include <cstddef>
#include <initializer_list>

class WakeEvent {
public:
    // Wait's time-out that never ends the wait.
    static constexpr int cNoTimeout = -1;
    // The most descriptors one Wait watches besides the signal.
    static constexpr size_t cMostDescriptors = 3;

    // Makes the eventfd; without one (descriptor limit) Valid() is false,
    // Signal does nothing and Wait waits only for its descriptors and the
    // time-out.
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool Valid() const { return m_fd >= 0; }
    // The eventfd, readable while a signal is pending (-1 without one), for
    // a wait made elsewhere (Clock::WaitMilliseconds); Take then clears it.
    int Descriptor() const { return m_fd; }
    // Clears a pending signal without waiting; true when one was pending.
    bool Take() { return Wait({}, 0) == Result::Woken; }

    // Ends the current Wait, or the next one when none waits.
    void Signal() const;

    // Waits until Signal was called (since the last Wait), one of
    // descriptors is readable (or has an error or hang-up), or
    // timeoutMilliseconds passed (cNoTimeout: no time-out). Negative
    // descriptors, and those past the first cMostDescriptors, are left out. Takes the signal, so the next Wait waits
    // again. An interrupting signal counts as the time-out; Failed is a
    // poll failure (errno tells), after which the caller waits another way.
    enum class Result { Woken, TimedOut, Failed };
    Result Wait(std::initializer_list<int> descriptors, int timeoutMilliseconds);

private:
    int m_fd = -1;
};
