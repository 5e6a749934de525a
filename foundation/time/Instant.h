// Instant: a moment on the time line as a signed 64-bit count of microseconds
// since 1970-01-01 00:00:00 UTC. A plain value, copied freely between
// threads. The most negative count stands for "never", the largest for "no
// deadline". Arithmetic works on the counts and must not leave 64 bits.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

#include "foundation/time/TimeInterval.h"

class TimeObject;

class Instant {
public:
    constexpr Instant() : m_microseconds(0) {}
    explicit constexpr Instant(int64_t microseconds) : m_microseconds(microseconds) {}
    // The moment a civil time denotes in its own zone offset:
    // (absolute day - 719528) x 86400 s + second of the day - zone offset.
    // The date's validity is not tested.
    explicit Instant(const TimeObject& time);

    // The current moment in whole seconds (the system's time()), by the
    // process's current clock (Clock::Current()).
    static Instant Now();
    // The current moment to the microsecond, by the same clock.
    static Instant PreciseNow();

    // The earliest moment, standing for "never happened".
    static constexpr Instant Never() { return Instant(std::numeric_limits<int64_t>::min()); }
    // The latest moment, standing for "no deadline".
    static constexpr Instant Latest() { return Instant(std::numeric_limits<int64_t>::max()); }

    constexpr int64_t Microseconds() const { return m_microseconds; }
    // Whole seconds since 1970, truncated toward zero.
    constexpr int64_t WholeSeconds() const { return m_microseconds / TimeInterval::cMicrosecondsPerSecond; }

    constexpr Instant& operator+=(TimeInterval t) {
        m_microseconds += t.Microseconds();
        return *this;
    }
    constexpr Instant& operator-=(TimeInterval t) {
        m_microseconds -= t.Microseconds();
        return *this;
    }

    friend constexpr Instant operator+(Instant a, TimeInterval t) { return Instant(a.m_microseconds + t.Microseconds()); }
    friend constexpr Instant operator+(TimeInterval t, Instant a) { return a + t; }
    friend constexpr Instant operator-(Instant a, TimeInterval t) { return Instant(a.m_microseconds - t.Microseconds()); }
    friend constexpr TimeInterval operator-(Instant a, Instant b) {
        return TimeInterval(a.m_microseconds - b.m_microseconds);
    }

    friend constexpr bool operator==(Instant a, Instant b) = default;
    friend constexpr auto operator<=>(Instant a, Instant b) = default;

private:
    int64_t m_microseconds;
};
