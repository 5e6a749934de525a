// BenchClock: the process's clock for a benchmark that counts or models its
// readings. Each part left null is the system clock's; the functions must
// not read the process's clock themselves (they would call back into this
// one): they read Clock::System(). Install it with ClockOverride for the
// benchmark's run.
#pragma once

#include <chrono>
#include <cstdint>

#include "foundation/time/Clock.h"

class BenchClock final : public Clock {
public:
    Instant (*now)() = nullptr;
    TimeMark (*elapsed)() = nullptr;
    // Told of each sleep after it, with the seconds it took.
    void (*slept)(uint32_t milliseconds, double seconds) = nullptr;

    Instant Now() const override { return now ? now() : Clock::System().Now(); }
    Instant PreciseNow() const override { return now ? now() : Clock::System().PreciseNow(); }
    TimeMark Elapsed() const override { return elapsed ? elapsed() : Clock::System().Elapsed(); }
    void SleepMilliseconds(uint32_t milliseconds) const override {
        const auto start = std::chrono::steady_clock::now();
        Clock::System().SleepMilliseconds(milliseconds);
        if (slept) slept(milliseconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
};
