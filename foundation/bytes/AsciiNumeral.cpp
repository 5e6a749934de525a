#include "foundation/bytes/AsciiNumeral.h"

#include <cstring>
#include <limits>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Overflow.h"

namespace {

constexpr uint32_t cDecimal = 10;
constexpr uint32_t cHexadecimal = 16;

// One method for all six makers: digits from the least significant end into
// a scratch area, then a copy into the caller's capacity, which throws when
// the text is too long (only a large minDigits can make it so).
template <uint32_t N>
USAsciiStringOfCapacity<N> MakeNumeral(uint64_t magnitude, bool negative, uint32_t base, uint32_t minDigits) {
    // Room for any digit count a capacity of this file can hold, and a sign.
    constexpr uint32_t cScratchSize = 24;
    static_assert(N < cScratchSize);
    if (minDigits > N) throw ConstDataCapacityExceeded();
    char scratch[cScratchSize];
    char* first = scratch + cScratchSize;
    uint32_t digits = 0;
    while (magnitude != 0 || digits < minDigits) {
        uint32_t digit = static_cast<uint32_t>(magnitude % base);
        magnitude /= base;
        *--first = base == cHexadecimal ? Ascii::HexDigit(digit) : static_cast<char>('0' + digit);
        ++digits;
    }
    if (negative) *--first = '-';
    return USAsciiStringOfCapacity<N>(ConstData(first, static_cast<uint32_t>(scratch + cScratchSize - first)));
}

template <uint32_t N>
USAsciiStringOfCapacity<N> MakeSignedNumeral(int64_t value, uint32_t minDigits) {
    // 0 - (unsigned)value is the magnitude also for the least value, 2^63.
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) magnitude = 0 - magnitude;
    return MakeNumeral<N>(magnitude, value < 0, cDecimal, minDigits);
}

bool IsDigitOfBase(byte b, uint32_t base) {
    if (base == cHexadecimal) return Ascii::HexDigits().Contains(b);
    return b >= '0' && b <= '9';
}

// The loop of every reader of this file, decimal and hexadecimal.
NumeralFault ReadDigits(ConstData text, uint32_t base, uint64_t maximum, uint64_t& value) {
    if (text.IsEmpty()) return NumeralFault::cNotANumeral;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        // The overflow test of a position comes before its digit test.
        if (!CanMultiply<uint64_t>(sum, base)) return NumeralFault::cTooLarge;
        byte b = text[i];
        if (!IsDigitOfBase(b, base)) return NumeralFault::cNotANumeral;
        uint64_t digit = Ascii::HexDigitValue(b);
        sum *= base;
        if (!CanAdd(sum, digit)) return NumeralFault::cTooLarge;
        sum += digit;
    }
    if (sum > maximum) return NumeralFault::cTooLarge;
    value = sum;
    return NumeralFault::cNone;
}

uint64_t ReadOrThrow(ConstData text, uint32_t base, uint64_t maximum) {
    uint64_t value = 0;
    switch (ReadDigits(text, base, maximum, value)) {
        case NumeralFault::cNone:
            return value;
        case NumeralFault::cNotANumeral:
            throw NotANumeral();
        case NumeralFault::cTooLarge:
            break;
    }
    throw NumeralTooLarge();
}

constexpr uint64_t cMax32 = std::numeric_limits<uint32_t>::max();
constexpr uint64_t cMax64 = std::numeric_limits<uint64_t>::max();

}  // namespace

USAsciiStringOfCapacity<10> MakeAsciiDecimalNumeral(uint32_t value, uint32_t minDigits) {
    return MakeNumeral<10>(value, false, cDecimal, minDigits);
}

USAsciiStringOfCapacity<8> MakeAsciiHexNumeral(uint32_t value, uint32_t minDigits) {
    return MakeNumeral<8>(value, false, cHexadecimal, minDigits);
}

USAsciiStringOfCapacity<11> MakeAsciiSignedDecimalNumeral(int32_t value, uint32_t minDigits) {
    return MakeSignedNumeral<11>(value, minDigits);
}

USAsciiStringOfCapacity<20> MakeAsciiDecimalNumeral64(uint64_t value, uint32_t minDigits) {
    return MakeNumeral<20>(value, false, cDecimal, minDigits);
}

USAsciiStringOfCapacity<16> MakeAsciiHexNumeral64(uint64_t value, uint32_t minDigits) {
    return MakeNumeral<16>(value, false, cHexadecimal, minDigits);
}

USAsciiStringOfCapacity<21> MakeAsciiSignedDecimalNumeral64(int64_t value, uint32_t minDigits) {
    return MakeSignedNumeral<21>(value, minDigits);
}

NumeralFault ReadStrictDecimal(ConstData text, uint64_t maximum, uint64_t& value) {
    return ReadDigits(text, cDecimal, maximum, value);
}

std::optional<uint32_t> ReadStrictDecimal32(ConstData text) {
    uint64_t value = 0;
    if (ReadDigits(text, cDecimal, cMax32, value) != NumeralFault::cNone) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint64_t> ReadStrictDecimal64(ConstData text) {
    uint64_t value = 0;
    if (ReadDigits(text, cDecimal, cMax64, value) != NumeralFault::cNone) return std::nullopt;
    return value;
}

uint32_t ReadAsciiDecimalNumeral(ConstData text) { return static_cast<uint32_t>(ReadOrThrow(text, cDecimal, cMax32)); }
uint32_t ReadAsciiHexNumeral(ConstData text) { return static_cast<uint32_t>(ReadOrThrow(text, cHexadecimal, cMax32)); }
uint64_t ReadAsciiDecimalNumeral64(ConstData text) { return ReadOrThrow(text, cDecimal, cMax64); }
uint64_t ReadAsciiHexNumeral64(ConstData text) { return ReadOrThrow(text, cHexadecimal, cMax64); }

int64_t ReadAsciiSignedDecimalNumeral64(ConstData text) {
    constexpr uint64_t cLeastMagnitude = uint64_t{1} << 63;  // of the most negative value
    if (text.IsEmpty()) throw NotANumeral();
    byte first = text[0];
    if (first == '-') {
        uint64_t magnitude = ReadOrThrow(text.From(1), cDecimal, cMax64);
        if (magnitude > cLeastMagnitude) throw NumeralTooLarge();
        if (magnitude == cLeastMagnitude) return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(magnitude);
    }
    ConstData digits = first == '+' ? text.From(1) : text;
    uint64_t value = ReadOrThrow(digits, cDecimal, cMax64);
    if (value >= cLeastMagnitude) throw NumeralTooLarge();
    return static_cast<int64_t>(value);
}

int32_t ReadAsciiSignedDecimalNumeral(ConstData text) {
    int64_t value = ReadAsciiSignedDecimalNumeral64(text);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw NumeralTooLarge();
    return static_cast<int32_t>(value);
}

uint32_t ReadAsciiDecimalNumeral32WithDefault(ConstData text, uint32_t fallback) {
    return ReadStrictDecimal32(text).value_or(fallback);
}

uint64_t ReadAsciiDecimalNumeral64WithDefault(ConstData text, uint64_t fallback) {
    return ReadStrictDecimal64(text).value_or(fallback);
}

int32_t ReadAsciiSignedDecimalNumeral32WithDefault(ConstData text, int32_t fallback) {
    try {
        return ReadAsciiSignedDecimalNumeral(text);
    } catch (const NotANumeral&) {
        return fallback;
    } catch (const NumeralTooLarge&) {
        return fallback;
    }
}

int64_t ReadAsciiSignedDecimalNumeral64WithDefault(ConstData text, int64_t fallback) {
    try {
        return ReadAsciiSignedDecimalNumeral64(text);
    } catch (const NotANumeral&) {
        return fallback;
    } catch (const NumeralTooLarge&) {
        return fallback;
    }
}

namespace {

// The first run of decimal digits in text; empty when there is none.
ConstData FirstDigitRun(const char* text) {
    if (text == nullptr) return ConstData();
    const char* start = text;
    while (*start != '\0' && (*start < '0' || *start > '9')) ++start;
    const char* end = start;
    while (*end >= '0' && *end <= '9') ++end;
    return ConstData(start, static_cast<uint32_t>(end - start));
}

}  // namespace

uint32_t StringEatingReadNumeral(const char* text) {
    return ReadAsciiDecimalNumeral32WithDefault(FirstDigitRun(text), 0);
}

uint64_t StringEatingReadNumeral64(const char* text) {
    return ReadAsciiDecimalNumeral64WithDefault(FirstDigitRun(text), 0);
}
