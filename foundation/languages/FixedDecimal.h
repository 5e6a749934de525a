// FixedDecimal: a decimal number held exactly as a whole count of 10^-24 in
// 128 bits, for the numerals of the text languages, whose fractions a double
// would round. The arithmetic saturates at +-cFixedDecimalLimit (10^13), far
// beyond every value the languages keep, so no operation overflows. Plain
// values; any thread.
#pragma once

#include <cstdint>

using FixedDecimal = __int128;

// 10^24: the count that stands for 1.
inline constexpr FixedDecimal cFixedDecimalOne = FixedDecimal{1000000000000} * 1000000000000;
// 10^13 (10^37 counts): the largest magnitude held; 10^13 seconds are more
// than 2^63 microseconds.
inline constexpr FixedDecimal cFixedDecimalLimit = cFixedDecimalOne * 10000000000000;

// The value cut to the limits.
constexpr FixedDecimal SaturatedFixedDecimal(FixedDecimal value) {
    if (value > cFixedDecimalLimit) return cFixedDecimalLimit;
    if (value < -cFixedDecimalLimit) return -cFixedDecimalLimit;
    return value;
}

// a + b and a * factor (factor above 0), saturated; a and b within the limits.
constexpr FixedDecimal AddFixedDecimals(FixedDecimal a, FixedDecimal b) { return SaturatedFixedDecimal(a + b); }
constexpr FixedDecimal MultiplyFixedDecimal(FixedDecimal a, int32_t factor) {
    // Asked before multiplying: the product of a limit and a factor above 17
    // would not fit 128 bits.
    if (a > cFixedDecimalLimit / factor) return cFixedDecimalLimit;
    if (a < -cFixedDecimalLimit / factor) return -cFixedDecimalLimit;
    return a * factor;
}
