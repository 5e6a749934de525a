// BackgroundTimer: the process-wide stopwatch on which every evaluation time
// is taken (periods, spread offsets, the last detected change). It is
// restarted when the background pool is built; its readings are elapsed
// times (the process's clock, TimeMark::Now), never wall-clock times. Main
// thread only.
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

private:
    static Stopwatch& Watch() {
        static Stopwatch watch;
        return watch;
    }
};

