// TimeInterval: a duration as a signed 64-bit count of microseconds. A plain
// value, copied freely between threads. Arithmetic works on the counts and,
// like the counts, must not leave 64 bits (callers guard with CanAdd).
#pragma once

#include <compare>
#include <cstdint>

class TimeInterval {
public:
    static constexpr int64_t cMicrosecondsPerMillisecond = 1000;
    static constexpr int64_t cMicrosecondsPerSecond = 1000000;

    constexpr TimeInterval() : m_microseconds(0) {}
    explicit constexpr TimeInterval(int64_t microseconds) : m_microseconds(microseconds) {}

    static constexpr TimeInterval Milliseconds(int64_t count) {
        return TimeInterval(count * cMicrosecondsPerMillisecond);
    }
    static constexpr TimeInterval Seconds(int64_t count) { return TimeInterval(count * cMicrosecondsPerSecond); }

    constexpr int64_t Microseconds() const { return m_microseconds; }
    // Whole seconds and milliseconds, truncated toward zero.
    constexpr int64_t WholeSeconds() const { return m_microseconds / cMicrosecondsPerSecond; }
    constexpr int64_t WholeMilliseconds() const { return m_microseconds / cMicrosecondsPerMillisecond; }

    constexpr TimeInterval& operator+=(TimeInterval other) {
        m_microseconds += other.m_microseconds;
        return *this;
    }
    constexpr TimeInterval& operator-=(TimeInterval other) {
        m_microseconds -= other.m_microseconds;
        return *this;
    }

    friend constexpr TimeInterval operator+(TimeInterval a, TimeInterval b) {
        return TimeInterval(a.m_microseconds + b.m_microseconds);
    }
    friend constexpr TimeInterval operator-(TimeInterval a, TimeInterval b) {
        return TimeInterval(a.m_microseconds - b.m_microseconds);
    }
    friend constexpr TimeInterval operator-(TimeInterval a) { return TimeInterval(-a.m_microseconds); }
    friend constexpr TimeInterval operator*(TimeInterval a, int64_t factor) {
        return TimeInterval(a.m_microseconds * factor);
    }
    friend constexpr TimeInterval operator*(int64_t factor, TimeInterval a) { return a * factor; }
    // Truncates toward zero; the divisor must not be 0.
    friend constexpr TimeInterval operator/(TimeInterval a, int64_t divisor) {
        return TimeInterval(a.m_microseconds / divisor);
    }
    // How many whole b fit in a (truncated toward zero); b must not be 0.
    friend constexpr int64_t operator/(TimeInterval a, TimeInterval b) { return a.m_microseconds / b.m_microseconds; }

    friend constexpr bool operator==(TimeInterval a, TimeInterval b) = default;
    friend constexpr auto operator<=>(TimeInterval a, TimeInterval b) = default;

private:
    int64_t m_microseconds;
};
