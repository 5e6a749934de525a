// TimeObject: a civil date and time in a zone, written in the date style of
// mail and web headers ("Tue, 15 Dec 2026 13:59:36 +0000"), and
// ZonedTimeOfDay, a time of day in a zone. Plain values; nothing is shared.
// Comparisons first put the other value into this one's zone, so the same
// moment in two zones is equal.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/DateRecord.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeOfDay.h"
#include "foundation/time/TimeZone.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

class TimeObject {
public:
    // 1970-01-01 00:00:00 in zone offset 0.
    TimeObject() = default;
    // The civil time of the instant's whole seconds (truncated toward zero)
    // in the zone.
    TimeObject(Instant instant, TimeZone zone);

    // Date and time valid.
    bool Valid() const { return date.Valid() && time.Valid(); }

    // Shifts date and time by the difference of the offsets and keeps the
    // new zone: the moment stays the same.
    void SetTimeZone(TimeZone z);

    // Moves the moment by s seconds (negative goes back), carrying days into
    // the date.
    TimeObject& operator+=(int64_t s);
    TimeObject& operator-=(int64_t s);
    TimeObject operator+(int64_t s) const;
    TimeObject operator-(int64_t s) const;

    // The seconds from other to this moment.
    int64_t operator-(const TimeObject& other) const;
    bool operator==(const TimeObject& other) const;
    bool operator<(const TimeObject& other) const;

    DateRecord date{1, Month::January, 1970};
    TimeOfDay time{0, 0, 0};
    TimeZone zone;
};

struct ZonedTimeOfDay {
    TimeOfDay time{0, 0, 0};
    TimeZone zone;

    // Shifts the time of day by the difference of the offsets (wrapping
    // within the day) and keeps the new zone.
    void SetTimeZone(TimeZone z);
};

// a put into b's zone, then the times of day compared.
bool operator==(const ZonedTimeOfDay& a, const ZonedTimeOfDay& b);

// Date text, space, time-of-day text, space, zone text. The spaces throw
// DataOverflow when the buffer is full; the other parts are cut at its end.
Buffer& operator<<(Buffer& out, const TimeObject& time);
// The same text, cut at 31 characters.
USAsciiStringOfCapacity<31> TimeToText(const TimeObject& time);
USAsciiStringOfCapacity<31> TimeToText(Instant instant, TimeZone zone);

// Time-of-day text, space, zone text.
Buffer& operator<<(Buffer& out, const ZonedTimeOfDay& time);
USAsciiStringOfCapacity<14> ZonedTimeOfDayToText(const ZonedTimeOfDay& time);
