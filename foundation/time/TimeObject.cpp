/*
 * Turns moments into civil date and time and takes differences between them in seconds.
 * TimeObject's shifts end in operator+=, which splits the seconds into floored days and a
 * remainder of 0 to 86399, so at most one further day is carried into the date. SetTimeZone reuses
 * it with the difference of the offsets. Comparisons and subtraction convert a copy of one
 * operand, so both operands stay unchanged.
 */
#include "foundation/time/TimeObject.h"

#include "foundation/bytes/CutToCapacity.h"

namespace {

constexpr int64_t cSecondsPerDay = TimeOfDay::cSecondsPerDay;

// Floor division and the matching remainder in 0 to 86399.
int64_t FloorDays(int64_t s) { return s / cSecondsPerDay - (s % cSecondsPerDay < 0 ? 1 : 0); }
// Pairs with FloorDays because C++ division truncates toward zero: -1 gives day -1 and second
// 86399.
int64_t SecondsIntoDay(int64_t s) {
    int64_t r = s % cSecondsPerDay;
    return r < 0 ? r + cSecondsPerDay : r;
}

}  // namespace

TimeObject::TimeObject(Instant instant, TimeZone z) {
    *this += instant.WholeSeconds();
    SetTimeZone(z);
}

void TimeObject::SetTimeZone(TimeZone z) {
    *this += static_cast<int64_t>(z.Offset()) - zone.Offset();
    // Replaced last, since the shift needs the old offset: from +3600 to -18000 the civil time
    // moves by -21600 s.
    zone = z;
}

TimeObject& TimeObject::operator+=(int64_t s) {
    // The date moves through the absolute day in 32 bits, wrapping as the
    // day arithmetic of DateRecord does.
    date.SetAbsoluteDay(date.AbsoluteDay() + static_cast<uint32_t>(FloorDays(s)));
    uint32_t r = static_cast<uint32_t>(SecondsIntoDay(s));
    if (time.SecondOfDay() + r < TimeOfDay::cSecondsPerDay) {
        time += r;
        return *this;
    }
    // The sum reaches midnight, so the date gains a day and the time steps back by the rest of it:
    // 23:00:00 plus 7200 s goes back 79200 s to 01:00:00.
    date += 1u;
    time -= TimeOfDay::cSecondsPerDay - r;
    return *this;
}

TimeObject& TimeObject::operator-=(int64_t s) {
    // -s in unsigned arithmetic, so that the least i64 does not overflow.
    return *this += static_cast<int64_t>(0 - static_cast<uint64_t>(s));
}

TimeObject TimeObject::operator+(int64_t s) const {
    TimeObject moved = *this;
    moved += s;
    return moved;
}

TimeObject TimeObject::operator-(int64_t s) const {
    TimeObject moved = *this;
    moved -= s;
    return moved;
}

int64_t TimeObject::operator-(const TimeObject& other) const {
    TimeObject there = other;
    there.SetTimeZone(zone);
    // The second term may be negative: 00:00:10 less 23:59:50 of the day before is 86400 - 86380 =
    // 20.
    return static_cast<int64_t>(date - there.date) * cSecondsPerDay + (time - there.time);
}

bool TimeObject::operator==(const TimeObject& other) const {
    TimeObject there = other;
    there.SetTimeZone(zone);
    return date == there.date && time == there.time;
}

bool TimeObject::operator<(const TimeObject& other) const {
    TimeObject there = other;
    there.SetTimeZone(zone);
    if (!(date == there.date)) return date < there.date;
    return time < there.time;
}

void ZonedTimeOfDay::SetTimeZone(TimeZone z) {
    // The difference of two i32 offsets, taken modulo a day so that it fits.
    int64_t shift = (static_cast<int64_t>(z.Offset()) - zone.Offset()) % cSecondsPerDay;
    time += static_cast<int32_t>(shift);
    zone = z;
}

bool operator==(const ZonedTimeOfDay& a, const ZonedTimeOfDay& b) {
    // No date takes part, so 23:30:00 at offset 0 equals 00:30:00 at +3600.
    ZonedTimeOfDay there = a;
    there.SetTimeZone(b.zone);
    return there.time == b.time;
}

Buffer& operator<<(Buffer& out, const TimeObject& time) {
    out << time.date << byte(' ');
    out << time.time << byte(' ');
    return out << time.zone;
}

USAsciiStringOfCapacity<31> TimeToText(const TimeObject& time) { return CutToCapacity<31>(time); }

USAsciiStringOfCapacity<31> TimeToText(Instant instant, TimeZone zone) { return TimeToText(TimeObject(instant, zone)); }

Buffer& operator<<(Buffer& out, const ZonedTimeOfDay& time) {
    out << time.time << byte(' ');
    return out << time.zone;
}

// 14 characters hold 8 for the time, a space and 5 for the zone.
USAsciiStringOfCapacity<14> ZonedTimeOfDayToText(const ZonedTimeOfDay& time) { return CutToCapacity<14>(time); }
