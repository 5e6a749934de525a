// Clock: the process's one source of time: the wall clock (Instant), the
// elapsed monotonic time (TimeMark) and the sleep of a timed wait.
//
// The rule: code keeps no clock of its own. It reads the process's current
// clock at the moment it needs the time, through Instant::Now(),
// Instant::PreciseNow(), TimeMark::Now() and Clock::Sleep(), which all go to
// Clock::Current(). That is the system clock unless a test installs another
// one for a scope with ClockOverride (tests/support has a simulated clock
// whose time moves only when a test or a sleep moves it). Objects that hand
// time on (run control, the retry timers) therefore take no clock argument.
//
// Any thread may read the current clock and sleep on it; a clock installed
// by a test must be safe for every thread of the test. ClockOverride is
// installed and removed while no other thread runs product code, like
// FileSystemCallsOverride.
//
// What is not a time source stays outside: the setting of the host's clock,
// the boot time read from /proc, the raw thread sleep of MilliSecondSleep.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeMark.h"

class Clock {
public:
    virtual ~Clock() = default;

    // The wall clock, in the whole seconds of the system's time().
    virtual Instant Now() const = 0;
    // The wall clock to the microsecond (CLOCK_REALTIME); a clock without a
    // finer reading gives Now().
    virtual Instant PreciseNow() const { return Now(); }
    // Elapsed time since the first reading of the process (monotonic: it
    // does not jump when the wall clock is set).
    virtual TimeMark Elapsed() const = 0;
    // Blocks the calling thread for about that many milliseconds; a signal
    // may end the wait early. A simulated clock moves its time on instead.
    virtual void SleepMilliseconds(uint32_t milliseconds) const = 0;
    // Like SleepMilliseconds, but the wait also ends as soon as descriptor
    // is readable (an event another thread signals); the caller looks at
    // why it woke. A simulated clock sleeps the whole length, moving its
    // time on, since nothing else happens meanwhile in simulated time.
    virtual void WaitMilliseconds(int descriptor, uint32_t milliseconds) const {
        (void)descriptor;
        SleepMilliseconds(milliseconds);
    }

    // The clock in use: the system's unless a ClockOverride is in scope.
    static const Clock& Current() { return *CurrentSlot().load(std::memory_order_acquire); }
    // The clock over time(), CLOCK_REALTIME, CLOCK_MONOTONIC and nanosleep.
    static const Clock& System();
    // Current().SleepMilliseconds(milliseconds).
    static void Sleep(uint32_t milliseconds) { Current().SleepMilliseconds(milliseconds); }

private:
    friend class ClockOverride;
    static std::atomic<const Clock*>& CurrentSlot();
};

// Installs a clock as the process's current one for its lifetime and puts
// the one before back at the end. The clock must outlive the guard.
class ClockOverride {
public:
    explicit ClockOverride(const Clock& clock) : m_saved(Clock::CurrentSlot().exchange(&clock)) {}
    ~ClockOverride() { Clock::CurrentSlot().store(m_saved); }
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    const Clock* m_saved;
};
