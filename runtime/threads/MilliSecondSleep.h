// MilliSecondSleep: the sleep every thread uses for waits shorter than a
// second or not a whole number of seconds (any thread).
#pragma once

#include <sys/time.h>

#include <cstdint>

// Blocks the calling thread for about that many milliseconds: the whole
// seconds with sleep(), then the rest with a select() on no descriptors (also
// when the rest is 0). A signal ends either wait early; it is not resumed.
void MilliSecondSleep(uint32_t milliseconds);

// The two waits MilliSecondSleep makes, through a process-wide table so that
// tests can watch them instead of waiting; the real calls unless replaced.
// Replace them only while no other thread sleeps, and restore them with a
// MilliSecondSleepCallsOverride guard.
struct MilliSecondSleepCalls {
    unsigned (*Sleep)(unsigned seconds);
    // select with no descriptors and this timeout.
    int (*Wait)(timeval* timeout);

    static MilliSecondSleepCalls& The();
    static const MilliSecondSleepCalls& Real();
};

class MilliSecondSleepCallsOverride {
public:
    MilliSecondSleepCallsOverride() : m_saved(MilliSecondSleepCalls::The()) {}
    ~MilliSecondSleepCallsOverride() { MilliSecondSleepCalls::The() = m_saved; }
    MilliSecondSleepCallsOverride(const MilliSecondSleepCallsOverride&) = delete;
    MilliSecondSleepCallsOverride& operator=(const MilliSecondSleepCallsOverride&) = delete;

    MilliSecondSleepCalls& Calls() { return MilliSecondSleepCalls::The(); }

private:
    MilliSecondSleepCalls m_saved;
};
