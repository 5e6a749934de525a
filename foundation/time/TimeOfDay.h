// TimeOfDay: hour, minute and second of a civil day. A plain value. The
// arithmetic wraps through midnight and does not test validity.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

struct TimeOfDay {
    static constexpr uint32_t cSecondsPerDay = 86400;

    uint8_t hour;
    uint8_t minute;
    uint8_t second;

    // Hour below 24, minute and second below 60.
    bool Valid() const { return hour < 24 && minute < 60 && second < 60; }
    uint32_t SecondOfDay() const { return hour * 3600u + minute * 60u + second; }
    // s is taken modulo 86400 and split into hour, minute and second.
    void SetSecondOfDay(uint32_t s);

    // Forward or back by s seconds, wrapping through midnight; a negative
    // i32 goes the other way.
    TimeOfDay& operator+=(uint32_t s);
    TimeOfDay& operator-=(uint32_t s);
    TimeOfDay& operator+=(int32_t s);
    TimeOfDay& operator-=(int32_t s);
};

// The seconds from b to a (negative when b is later in the day).
int32_t operator-(const TimeOfDay& a, const TimeOfDay& b);
bool operator==(const TimeOfDay& a, const TimeOfDay& b);
// Hour, then minute, then second.
bool operator<(const TimeOfDay& a, const TimeOfDay& b);

// "13:59:36": hour, ":", minute, ":", second, each in 2 digits. The colons
// throw DataOverflow when the buffer is full; the digits are cut at its end.
Buffer& operator<<(Buffer& out, const TimeOfDay& time);
USAsciiStringOfCapacity<8> TimeOfDayToText(const TimeOfDay& time);
