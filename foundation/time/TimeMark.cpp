#include "foundation/time/TimeMark.h"

#include <ctime>

int64_t TimeMark::ReadClock() {
    std::timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * TimeInterval::cMicrosecondsPerSecond + now.tv_nsec / 1000;
}

TimeMark TimeMark::Now() {
    // Taken once, on the first call; the initialisation is thread-safe.
    static const int64_t cFirstReading = ReadClock();
    return TimeMark(ReadClock() - cFirstReading);
}
