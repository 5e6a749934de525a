/*
 * Now() takes the process's current clock, while ReadClock() asks the system's monotonic clock
 * directly and drops fractions of a microsecond.
 */
#include "foundation/time/TimeMark.h"

#include <ctime>

#include "foundation/time/Clock.h"

int64_t TimeMark::ReadClock() {
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * TimeInterval::cMicrosecondsPerSecond + now.tv_nsec / 1000;
}

TimeMark TimeMark::Now() { return Clock::Current().Elapsed(); }
