// The ...ToText functions of the time values: write a value with its
// operator<< into a scratch area wide enough for any value of its type, then
// keep at most the capacity. So a longer text (a year above 9999, a zone of
// 100 hours) is cut, and neither DataOverflow nor ConstDataCapacityExceeded
// can arise.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

// Room for the longest text of any time value: a date with a 10-digit year,
// times of day with 3-digit fields and a zone of 596523 hours take 45 bytes.
constexpr uint32_t cTimeTextScratchLength = 64;

template <uint32_t N, typename T>
USAsciiStringOfCapacity<N> CutToCapacity(const T& value) {
    static_assert(N <= cTimeTextScratchLength, "scratch area narrower than the capacity");
    byte scratch[cTimeTextScratchLength];
    Buffer out(Data(scratch, cTimeTextScratchLength));
    out << value;
    ConstData text = out.Used();
    if (text.Length() > N) text = text.Sub(0, N);
    return USAsciiStringOfCapacity<N>(text);
}
