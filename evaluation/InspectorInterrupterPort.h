// InspectorInterrupterPort: the part of the agent's evaluation context that
// lets run control interrupt a running evaluation. Its too-soon stopwatch
// postpones interruption checks while it is below the interrupt window; a
// new command restarts it so that the next check comes at once. Lives inside
// the process-wide context; main thread only.
#pragma once

#include "foundation/time/Stopwatch.h"

class InspectorInterrupterPort {
public:
    explicit InspectorInterrupterPort(TimeMarkClock clock = &TimeMark::Now) : m_tooSoonTimer(clock) {}
    virtual ~InspectorInterrupterPort() = default;

    // Restarts the too-soon stopwatch (a receiver starts the first clause of
    // an expression).
    void StartTooSoonTimer() { m_tooSoonTimer.Start(); }
    // When the too-soon stopwatch runs, restarts it from zero; otherwise
    // nothing.
    void ResetTooSoonTimer();
    // The engine's interruption callback: restarts the too-soon stopwatch,
    // then ControlManager::ThrowIfMessage, which throws ControlAction when a
    // stop is requested or a command is pending.
    virtual void ThrowInterruptingEvent();

    const Stopwatch& TooSoonTimer() const { return m_tooSoonTimer; }

private:
    Stopwatch m_tooSoonTimer;
};
