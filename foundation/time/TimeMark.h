// TimeMark: a point of the process's elapsed time, in microseconds since the
// first TimeMark::Now() of the process. The clock is the monotonic one, so
// budgets and pacing measured with marks do not jump when the system time is
// set; nothing stored depends on the marks. A plain value; Now() may be
// called from any thread.
#pragma once

#include <compare>
#include <cstdint>

#include "foundation/time/TimeInterval.h"

class TimeMark {
public:
    constexpr TimeMark() : m_microseconds(0) {}
    explicit constexpr TimeMark(int64_t microseconds) : m_microseconds(microseconds) {}

    // Microseconds since the first call in the process (which returns about
    // 0); never decreases. Read from the process's current clock
    // (Clock::Current()).
    static TimeMark Now();
    // The raw reading of the monotonic clock (CLOCK_MONOTONIC) in
    // microseconds, from which Now() subtracts its first reading.
    static int64_t ReadClock();

    constexpr int64_t Microseconds() const { return m_microseconds; }

    friend constexpr TimeInterval operator-(TimeMark a, TimeMark b) {
        return TimeInterval(a.m_microseconds - b.m_microseconds);
    }
    friend constexpr TimeMark operator+(TimeMark a, TimeInterval t) {
        return TimeMark(a.m_microseconds + t.Microseconds());
    }

    friend constexpr bool operator==(TimeMark a, TimeMark b) = default;
    friend constexpr auto operator<=>(TimeMark a, TimeMark b) = default;

private:
    int64_t m_microseconds;
};
