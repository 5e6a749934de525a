// Stopwatch: adds up the spans between Start and Stop, in microseconds of
// TimeMark time (monotonic): the process's clock, which tests replace with a
// simulated one (ClockOverride) so that they need not wait. Belongs to one
// thread.
#pragma once

#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeMark.h"

class Stopwatch {
public:
    // Total 0, not running.
    Stopwatch() = default;

    // Running from now on; a running stopwatch restarts its span without
    // adding the old one.
    void Start();
    // Adds the span since Start to the total and stops. It does not look at
    // whether the stopwatch runs: a Stop without a Start adds the time since
    // the last Start (or since mark 0).
    void Stop();
    // Total 0, not running.
    void Reset();
    // The total, plus the running span while running.
    TimeInterval ElapsedTime() const;
    bool Running() const { return m_running; }

private:
    TimeInterval m_total;
    TimeMark m_started;
    bool m_running = false;
};
