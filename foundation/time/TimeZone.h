// TimeZone: an offset from UTC in signed 32-bit seconds, positive east of
// Greenwich; civil time in the zone is UTC plus the offset. A plain value.
// Local() uses the reentrant conversions of the C library and may be called
// from any thread; RefreshTimeZoneInfo changes the library's process-wide
// zone state and belongs to the main thread.
#pragma once

#include <compare>
#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

class Instant;

class TimeZone {
public:
    constexpr TimeZone() : m_offset(0) {}
    explicit constexpr TimeZone(int32_t offsetSeconds) : m_offset(offsetSeconds) {}

    constexpr int32_t Offset() const { return m_offset; }

    // The local zone's offset now: the local broken-down time of the current
    // time() less its UTC broken-down time. Follows summer time at the moment
    // of the call.
    static TimeZone Local();
    // The local zone's offset at a given moment (whole seconds of it).
    static TimeZone Local(Instant moment);

    friend constexpr bool operator==(TimeZone a, TimeZone b) = default;
    friend constexpr auto operator<=>(TimeZone a, TimeZone b) = default;

private:
    int32_t m_offset;
};

// Makes the C library read its zone settings again (one local-time
// conversion whose result is not used). Main thread only.
void RefreshTimeZoneInfo();

// "+" for an offset >= 0, "-" otherwise, then the whole minutes of the
// offset's size as hours and minutes in two digits each: -19800 is "-0530",
// 59 is "+0000". The sign throws DataOverflow when the buffer is full; the
// digits are cut at the end of the buffer.
Buffer& operator<<(Buffer& out, TimeZone zone);
// The same text; an offset of 100 hours or more is cut at 5 characters.
USAsciiStringOfCapacity<5> TimeZoneToText(TimeZone zone);
