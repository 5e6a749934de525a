// InspectorInterrupterPort: the part of the agent's evaluation context that
// lets run control interrupt a running evaluation (the engine's
// InspectorInterrupter facet). Its too-soon stopwatch postpones interruption
// checks while it is below the interrupt window; a new command restarts it
// so that the next check comes at once. Lives inside the process-wide
// context; main thread only.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "foundation/time/Stopwatch.h"

class InspectorInterrupterPort : public InspectorInterrupter {
public:
    // The interrupt window an interrupter starts with, in milliseconds.
    static constexpr uint32_t cDefaultInterruptWindowMs = 5000;

    explicit InspectorInterrupterPort(TimeMarkClock clock = &TimeMark::Now) : m_tooSoonTimer(clock) {}

    // Restarts the too-soon stopwatch (a receiver starts the first clause of
    // an expression).
    void StartTooSoonTimer() { m_tooSoonTimer.Start(); }
    // When the too-soon stopwatch runs, restarts it from zero; otherwise
    // nothing.
    void ResetTooSoonTimer();
    // False as soon as a stop is requested; otherwise true while the
    // too-soon stopwatch runs and is below the interrupt window.
    bool TooSoon() override;
    // The engine's interruption callback: restarts the too-soon stopwatch,
    // then ControlManager::ThrowIfMessage, which throws ControlAction when a
    // stop is requested or a command is pending.
    void ThrowInterruptingEvent() override;

    void SetInterruptWindowMs(uint32_t ms) { m_interruptWindowMs = ms; }
    // The time the evaluation slept on behalf of pacing, summed; callers
    // that time evaluations subtract it.
    void AddSleepTime(TimeInterval slept) { m_sleepTime = m_sleepTime + slept; }
    TimeInterval SleepTime() const { return m_sleepTime; }
    const Stopwatch& TooSoonTimer() const { return m_tooSoonTimer; }

private:
    Stopwatch m_tooSoonTimer;
    uint32_t m_interruptWindowMs = cDefaultInterruptWindowMs;
    TimeInterval m_sleepTime;
};
