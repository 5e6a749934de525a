// BackgroundTimer: the process-wide stopwatch on which every evaluation time
// is taken (periods, spread offsets, the last detected change). It is
// restarted when the background pool is built; its readings are elapsed
// times, never wall-clock times. Tests install a fake clock with
// BackgroundTimerClock. Main thread only.
#pragma once

#include "foundation/time/Stopwatch.h"

class BackgroundTimer {
public:
    BackgroundTimer() = delete;

    // The elapsed time since the last Restart.
    static TimeInterval Elapsed() { return Watch().ElapsedTime(); }
    // Zero and running from now.
    static void Restart() {
        Watch().Reset();
        Watch().Start();
    }
    static TimeMarkClock Clock() { return Holder().clock; }
    // Replaces the clock and restarts the timer on it.
    static void SetClock(TimeMarkClock clock) {
        Holder().clock = clock;
        Holder().watch = Stopwatch(clock);
        Restart();
    }

private:
    struct State {
        TimeMarkClock clock = &TimeMark::Now;
        Stopwatch watch{&TimeMark::Now};
    };
    static State& Holder() {
        static State state;
        return state;
    }
    static Stopwatch& Watch() { return Holder().watch; }
};

// Scope guard for tests: the background timer on another clock, the real
// one back at the end.
class BackgroundTimerClock {
public:
    explicit BackgroundTimerClock(TimeMarkClock clock) : m_previous(BackgroundTimer::Clock()) {
        BackgroundTimer::SetClock(clock);
    }
    ~BackgroundTimerClock() { BackgroundTimer::SetClock(m_previous); }
    BackgroundTimerClock(const BackgroundTimerClock&) = delete;
    BackgroundTimerClock& operator=(const BackgroundTimerClock&) = delete;

private:
    TimeMarkClock m_previous;
};
