// Numeral: the digit text of one integer in a base from 2 to 36, built inside
// the object (no heap). A plain value owned by its holder; copies are
// independent. Not shared between threads.
//
//   Numeral(255, 16)            "ff"
//   Numeral(-5).PadTo(3)        "-005"   (the sign does not count as a digit)
//   ConstData text = Numeral(n);             the text
//   const unsigned char* p = Numeral(n);     length byte, then the text
//
// Also here: reading decimal text into 64 bits without exceptions
// (ConstDataToUint64, ReservedNameToUint64). Validating readers that throw
// NotANumeral / NumeralTooLarge are in foundation/AsciiNumeral.h.
#pragma once

#include <concepts>
#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// A base outside 2 to 36 given to Numeral.
ZIV_EXCEPTION_CLASS(NumeralBaseOutOfRange, DebuggableException);

class Numeral {
public:
    // Most digits a number can have: a 64-bit value in base 2.
    static constexpr uint32_t cMaxDigits = 64;

    // Each throws NumeralBaseOutOfRange for a base outside 2 to 36. A
    // negative value is written as '-' and its magnitude, taken in unsigned
    // 64 bits so that the least value of every type comes out right.
    Numeral(unsigned long long value, uint32_t base = 10) { Build(value, false, base); }
    Numeral(long long value, uint32_t base = 10) { BuildSigned(value, base); }
    Numeral(unsigned long value, uint32_t base = 10) { Build(value, false, base); }
    Numeral(long value, uint32_t base = 10) { BuildSigned(value, base); }
    Numeral(unsigned int value, uint32_t base = 10) { Build(value, false, base); }
    Numeral(int value, uint32_t base = 10) { BuildSigned(value, base); }
    Numeral(unsigned short value, uint32_t base = 10) { Build(value, false, base); }
    Numeral(short value, uint32_t base = 10) { BuildSigned(value, base); }
    Numeral(unsigned char value, uint32_t base = 10) { Build(value, false, base); }
    Numeral(signed char value, uint32_t base = 10) { BuildSigned(value, base); }

    // The digit area is inside the object and m_first an index into it, so
    // the member-wise copies are independent of the original.
    Numeral(const Numeral& other) = default;
    Numeral& operator=(const Numeral& other) = default;

    // The digit of n (0 to 35): '0' to '9', then 'a' to 'z'.
    static char Digit(uint32_t n) { return static_cast<char>(n < 10 ? '0' + n : 'a' + n - 10); }

    // Prepends '0' until there are minDigits digits (the sign not counted);
    // a minDigits above 64 is taken as 64. Returns the numeral itself.
    Numeral& PadTo(uint32_t minDigits);

    // '-' for a negative value, '+' otherwise (only the '-' is ever part of
    // the text).
    char Sign() const { return m_negative ? '-' : '+'; }
    bool IsNegative() const { return m_negative; }
    // Count of digits, the sign not counted.
    uint32_t DigitCount() const { return cAreaSize - m_first; }

    // The text: '-' when negative, then the digits.
    ConstData Text() const;
    operator ConstData() const { return Text(); }  // NOLINT: used wherever a text is taken
    // The length-prefixed form: one byte with the count of characters that
    // follow, then the text; no NUL.
    const unsigned char* LengthPrefixed() const;
    operator const unsigned char*() const { return LengthPrefixed(); }  // NOLINT

private:
    // 64 digits, and in front of them room for the sign and the length byte.
    static constexpr uint32_t cAreaSize = cMaxDigits + 2;

    template <std::signed_integral T>
    void BuildSigned(T value, uint32_t base) {
        bool negative = value < 0;
        // 0 - (unsigned)value is the magnitude also for the least value.
        uint64_t magnitude = static_cast<uint64_t>(static_cast<long long>(value));
        if (negative) magnitude = 0 - magnitude;
        Build(magnitude, negative, base);
    }
    void Build(uint64_t magnitude, bool negative, uint32_t base);
    // Writes the sign and the length byte in front of the digits.
    void Frame();
    uint32_t TextStart() const { return m_negative ? m_first - 1 : m_first; }

    // Index of the most significant digit in m_area (an index rather than a
    // pointer, so that copies stay correct).
    uint32_t m_first;
    bool m_negative;
    unsigned char m_area[cAreaSize];
};

// The decimal value of text, every space (0x20) skipped wherever it stands.
// An empty text, any other non-digit byte, or a value above 2^64 - 1 gives 0.
uint64_t ConstDataToUint64(ConstData text);

// Strict form, ReadStrictDecimal64 of AsciiNumeral.h (its edge cases hold
// here): every byte a digit, no spaces. An empty text sets out to 0 and
// returns false; a non-digit or a value above 2^64 - 1 returns false and
// leaves out unchanged; else out receives the value and the result is true.
bool ConstDataToUint64(ConstData text, uint64_t& out);
// The same for the other 64-bit unsigned type of the platform.
template <typename T>
    requires(std::same_as<T, unsigned long long> && !std::same_as<unsigned long long, uint64_t>)
bool ConstDataToUint64(ConstData text, T& out) {
    uint64_t value = out;
    bool ok = ConstDataToUint64(text, value);
    out = value;
    return ok;
}

// For a text of at least three bytes beginning "__" whose third byte is a
// digit: the value of the digits after "__", up to the first non-digit or the
// end, computed as value * 10 + digit in wrapping 64-bit arithmetic (a run too
// long for 64 bits wraps; stored names never have one). Anything else gives 0.
uint64_t ReservedNameToUint64(ConstData text);
