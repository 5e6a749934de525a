/*
 * Shifts a time of day by turning it into a second of the day, moving that modulo 86400 and
 * splitting it again. Each shift ends in SetSecondOfDay, so its result is valid even when the
 * fields were not. The signed overloads only choose the direction and pass on an unsigned
 * magnitude.
 */
#include "foundation/time/TimeOfDay.h"

#include "foundation/bytes/CutToCapacity.h"
#include "foundation/bytes/Numeral.h"

namespace {

// The unsigned magnitude of an i32, exact also for the least value.
uint32_t Magnitude(int32_t s) { return s < 0 ? 0u - static_cast<uint32_t>(s) : static_cast<uint32_t>(s); }

}  // namespace

void TimeOfDay::SetSecondOfDay(uint32_t s) {
    s %= cSecondsPerDay;
    hour = static_cast<uint8_t>(s / 3600);
    minute = static_cast<uint8_t>(s / 60 % 60);
    second = static_cast<uint8_t>(s % 60);
}

TimeOfDay& TimeOfDay::operator+=(uint32_t s) {
    // s is reduced before the addition so that the sum cannot overflow 32 bits.
    SetSecondOfDay(SecondOfDay() + s % cSecondsPerDay);
    return *this;
}

TimeOfDay& TimeOfDay::operator-=(uint32_t s) {
    // The added day keeps the unsigned result from ending below zero: 00:00:10 less 20 s is 10 -
    // 20 + 86400 = 86390, which is 23:59:50.
    SetSecondOfDay(SecondOfDay() - s % cSecondsPerDay + cSecondsPerDay);
    return *this;
}

TimeOfDay& TimeOfDay::operator+=(int32_t s) { return s < 0 ? *this -= Magnitude(s) : *this += Magnitude(s); }

TimeOfDay& TimeOfDay::operator-=(int32_t s) { return s < 0 ? *this += Magnitude(s) : *this -= Magnitude(s); }

int32_t operator-(const TimeOfDay& a, const TimeOfDay& b) {
    return static_cast<int32_t>(a.SecondOfDay()) - static_cast<int32_t>(b.SecondOfDay());
}

bool operator==(const TimeOfDay& a, const TimeOfDay& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

bool operator<(const TimeOfDay& a, const TimeOfDay& b) {
    if (a.hour != b.hour) return a.hour < b.hour;
    if (a.minute != b.minute) return a.minute < b.minute;
    return a.second < b.second;
}

Buffer& operator<<(Buffer& out, const TimeOfDay& time) {
    const uint32_t cDigits = 2;
    out << ConstData(Numeral(time.hour).PadTo(cDigits)) << byte(':');
    out << ConstData(Numeral(time.minute).PadTo(cDigits)) << byte(':');
    return out << ConstData(Numeral(time.second).PadTo(cDigits));
}

USAsciiStringOfCapacity<8> TimeOfDayToText(const TimeOfDay& time) { return CutToCapacity<8>(time); }
