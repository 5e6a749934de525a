// InspectorInterrupterPort: the part of the agent's evaluation context that
// paces and interrupts a running evaluation (the engine's
// InspectorInterrupter facet). While the work stopwatch passes the work
// value, TooSoon sleeps the sleep value, so the engine's own loops keep the
// agreed share of the processor; the too-soon stopwatch postpones
// interruption checks while it is below the interrupt window, and a new
// command restarts it so that the next check comes at once. The yield and
// trickle callbacks of the context sleep through it too. Lives inside the
// process-wide context; main thread only.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "foundation/time/Stopwatch.h"

class InspectorInterrupterPort : public InspectorInterrupter {
public:
    // The values an interrupter starts with, in milliseconds.
    static constexpr uint32_t cDefaultInterruptWindowMs = 5000;
    static constexpr uint32_t cDefaultTrickleSleepMs = 125;
    static constexpr uint32_t cDefaultYieldSleepMs = 10;
    static constexpr uint32_t cDefaultSleepMs = 480;
    static constexpr uint32_t cDefaultWorkMs = 10;

    // The stopwatches run on the process's clock (TimeMark::Now); a pacing
    // sleep is run control's Sleep, which returns early on a stop request or
    // a pending command.
    InspectorInterrupterPort() = default;

    // Restarts the too-soon and the work stopwatch (a receiver starts the
    // first clause of an expression).
    void StartTooSoonTimer();
    // When the too-soon stopwatch runs, restarts it from zero; otherwise
    // nothing.
    void ResetTooSoonTimer();
    // Restarts the too-soon stopwatch and zeroes the accumulated sleep (the
    // background walk, per chunk of work).
    void ResetInterruptionTimer();
    // False as soon as a stop is requested. Otherwise, when the work
    // stopwatch passed the work value, sleeps the sleep value and restarts
    // it; then true while the too-soon stopwatch runs and is below the
    // interrupt window.
    bool TooSoon() override;
    // The engine's interruption callback: restarts the too-soon stopwatch,
    // then ControlManager::ThrowIfMessage, which throws ControlAction when a
    // stop is requested or a command is pending.
    void ThrowInterruptingEvent() override;
    // Sleeps through the sleeper and adds the time actually slept (by the
    // clock) to the accumulated sleep.
    void Sleep(uint32_t milliseconds);
    // The yield callback: sleeps the yield value.
    void YieldSleep() { Sleep(m_yieldSleepMs); }
    // The trickle callback: sleeps the trickle value when trickle mode is on
    // and trickling (ProcessTable::Trickle) is asked for.
    void TrickleSleep(bool trickling);

    void SetInterruptWindowMs(uint32_t ms) { m_interruptWindowMs = ms; }
    void SetWorkMs(uint32_t ms) { m_workMs = ms; }
    void SetSleepMs(uint32_t ms) { m_sleepMs = ms; }
    void SetTrickleSleepMs(uint32_t ms) { m_trickleSleepMs = ms; }
    void SetYieldSleepMs(uint32_t ms) { m_yieldSleepMs = ms; }
    void SetTrickleMode(bool on) { m_trickleMode = on; }
    uint32_t InterruptWindowMs() const { return m_interruptWindowMs; }
    uint32_t WorkMs() const { return m_workMs; }
    uint32_t SleepMs() const { return m_sleepMs; }
    uint32_t TrickleSleepMs() const { return m_trickleSleepMs; }
    uint32_t YieldSleepMs() const { return m_yieldSleepMs; }
    bool TrickleMode() const { return m_trickleMode; }

    // Time slept on behalf of pacing since the last ResetInterruptionTimer;
    // callers that time evaluations subtract it.
    void AddSleepTime(TimeInterval slept) { m_sleepTime = m_sleepTime + slept; }
    TimeInterval SleepTime() const { return m_sleepTime; }
    const Stopwatch& TooSoonTimer() const { return m_tooSoonTimer; }
    const Stopwatch& WorkTimer() const { return m_workTimer; }

private:
    Stopwatch m_tooSoonTimer;
    Stopwatch m_workTimer;
    TimeInterval m_sleepTime;
    bool m_trickleMode = false;
    uint32_t m_trickleSleepMs = cDefaultTrickleSleepMs;
    uint32_t m_yieldSleepMs = cDefaultYieldSleepMs;
    uint32_t m_sleepMs = cDefaultSleepMs;
    uint32_t m_workMs = cDefaultWorkMs;
    uint32_t m_interruptWindowMs = cDefaultInterruptWindowMs;
};
