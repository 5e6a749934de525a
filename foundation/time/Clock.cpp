#include "foundation/time/Clock.h"

#include <poll.h>

#include <ctime>

#include "foundation/lifetime/ProcessWide.h"

namespace {

class SystemClock final : public Clock {
public:
    Instant Now() const override {
        return Instant(static_cast<int64_t>(std::time(nullptr)) * TimeInterval::cMicrosecondsPerSecond);
    }

    Instant PreciseNow() const override {
        std::timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return Instant(static_cast<int64_t>(now.tv_sec) * TimeInterval::cMicrosecondsPerSecond + now.tv_nsec / 1000);
    }

    TimeMark Elapsed() const override {
        // Taken once, on the first call; the initialisation is thread-safe.
        static const int64_t cFirstReading = TimeMark::ReadClock();
        return TimeMark(TimeMark::ReadClock() - cFirstReading);
    }

    void SleepMilliseconds(uint32_t milliseconds) const override {
        const uint32_t cMillisecondsPerSecond = 1000;
        const long cNanosecondsPerMillisecond = 1000000;
        std::timespec pause{};
        pause.tv_sec = static_cast<std::time_t>(milliseconds / cMillisecondsPerSecond);
        pause.tv_nsec = static_cast<long>(milliseconds % cMillisecondsPerSecond) * cNanosecondsPerMillisecond;
        // Not resumed after a signal: the caller's loop checks why it woke.
        nanosleep(&pause, nullptr);
    }

    void WaitMilliseconds(int descriptor, uint32_t milliseconds) const override {
        if (descriptor < 0) return SleepMilliseconds(milliseconds);
        pollfd watched{descriptor, POLLIN, 0};
        // A signal or a poll failure ends the wait early, like a signal
        // ends a sleep: the caller's loop checks the time and why it woke.
        (void)poll(&watched, 1, static_cast<int>(milliseconds));
    }
};

}  // namespace

const Clock& Clock::System() {
    static ProcessWide<SystemClock> clock;
    return *clock;
}

std::atomic<const Clock*>& Clock::CurrentSlot() {
    static ProcessWide<std::atomic<const Clock*>> current{&System()};
    return *current;
}
