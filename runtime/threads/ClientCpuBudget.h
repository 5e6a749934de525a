// ClientCpuBudget: the agent's work-to-sleep ratio for CPU-bound work on the
// main thread. Work is timed with a stopwatch from the last Reset; once it
// passes the work value of the current priority, Balance sleeps in proportion
// (sleep value / work value of that priority) and starts a new measurement.
// The process-wide instance (The) belongs to the main thread; the options
// manager hands it the work and sleep values at every refresh.
#pragma once

#include <cstdint>

#include "foundation/time/Stopwatch.h"
#include "runtime/control/CpuBudget.h"

// 0 is the low priority; any other value is the high one.
using CpuPriority = uint32_t;

class ClientCpuBudget : public CpuBudget {
public:
    static constexpr CpuPriority cLowPriority = 0;
    static constexpr CpuPriority cHighPriority = 1;

    // The process-wide budget. Its work is measured on the process's clock
    // (TimeMark::Now) and its pauses are run control's sliced sleep.
    static ClientCpuBudget& The();

    // Low priority, work 10 / sleep 480 at low and 20 / 1 at high priority,
    // measurement running from now.
    ClientCpuBudget();

    // Work values in milliseconds; 0 is stored as 1 (it divides). Each setter
    // then restarts the measurement (Reset).
    void SetLowPriorityWork(uint32_t milliseconds);
    void SetHighPriorityWork(uint32_t milliseconds);
    // Sleep values in milliseconds; 0 is allowed (no pauses). Each then Resets.
    void SetLowPrioritySleep(uint32_t milliseconds);
    void SetHighPrioritySleep(uint32_t milliseconds);

    uint32_t GetLowPriorityWork() const { return m_lowWorkMs; }
    uint32_t GetLowPrioritySleep() const { return m_lowSleepMs; }
    uint32_t GetHighPriorityWork() const { return m_highWorkMs; }
    uint32_t GetHighPrioritySleep() const { return m_highSleepMs; }

    // A change of priority first balances the work done so far (ForceBalance
    // with 0 and 0), then takes the work/sleep pair of the new priority.
    void SetPriority(CpuPriority priority);
    CpuPriority GetPriority() const { return m_priority; }
    // The pair of the current priority.
    uint32_t CurrentWorkMs() const { return m_priority == cLowPriority ? m_lowWorkMs : m_highWorkMs; }
    uint32_t CurrentSleepMs() const { return m_priority == cLowPriority ? m_lowSleepMs : m_highSleepMs; }

    // Restarts the work measurement from zero.
    void Reset();

    // When the work measured since the last Reset is longer than the current
    // work value, sleeps work x sleep value / work value less alreadySleptMs
    // (at most cMaxBalanceSleepMs; nothing when that is not positive) and
    // Resets after a sleep; otherwise returns at once. A clock reading before
    // the measurement's start (which the monotonic clock never gives) Resets.
    void Balance(int64_t alreadySleptMs) override;

    // Sleeps workMs x sleep value / work value less alreadySleptMs, clamped
    // to [0, cMaxBalanceSleepMs], and Resets after a sleep. A workMs below 1
    // takes the measured work instead (a measurement before its start
    // Resets and sleeps nothing). A computed sleep of 0 leaves the
    // measurement running.
    void ForceBalance(int64_t workMs, int64_t alreadySleptMs);

    // The longest single pause, so that a stop request or a command never
    // waits long behind the budget.
    static constexpr int64_t cMaxBalanceSleepMs = 1000;

private:

    uint32_t m_highWorkMs = 20;
    uint32_t m_highSleepMs = 1;
    uint32_t m_lowWorkMs = 10;
    uint32_t m_lowSleepMs = 480;
    // The evaluation pacing switches priorities (slow: low, fast: high).
    CpuPriority m_priority = cLowPriority;
    Stopwatch m_workTimer;
};
