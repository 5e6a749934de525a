/*
 * Builds the digits of a number from the end of a fixed area towards its front, then puts the sign
 * and the length byte before them, so the plain text and the length-prefixed form are two views of
 * the same bytes. Build and PadTo both move m_first down and must finish with Frame, which depends
 * on it. The free functions go the other way, from decimal text to 64 bits.
 */
#include "foundation/bytes/Numeral.h"

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/Overflow.h"

void Numeral::Build(uint64_t magnitude, bool negative, uint32_t base) {
    constexpr uint32_t cLeastBase = 2;
    constexpr uint32_t cGreatestBase = 36;  // ten digits and 26 letters
    if (base < cLeastBase || base > cGreatestBase) throw NumeralBaseOutOfRange();
    m_negative = negative;
    m_first = cAreaSize;
    constexpr uint32_t cDecimal = 10;
    if (base == cDecimal) {
        // The common case, with a constant divisor the compiler turns into a multiplication.
        do {
            m_area[--m_first] = static_cast<unsigned char>('0' + magnitude % cDecimal);
            magnitude /= cDecimal;
        } while (magnitude != 0);
        Frame();
        return;
    }
    bool powerOfTwo = (base & (base - 1)) == 0;
    // Used only for powers of two: base 16 gives shift 4 and mask 15, so 255 yields 'f' twice.
    uint32_t shift = static_cast<uint32_t>(__builtin_ctz(base));
    uint64_t mask = base - 1;
    do {
        uint32_t digit;
        if (powerOfTwo) {
            digit = static_cast<uint32_t>(magnitude & mask);
            magnitude >>= shift;
        } else {
            digit = static_cast<uint32_t>(magnitude % base);
            magnitude /= base;
        }
        m_area[--m_first] = static_cast<unsigned char>(Digit(digit));
    } while (magnitude != 0);
    Frame();
}

Numeral& Numeral::PadTo(uint32_t minDigits) {
    if (minDigits > cMaxDigits) minDigits = cMaxDigits;
    while (DigitCount() < minDigits) m_area[--m_first] = '0';
    // The new zeros overwrite the old sign and length byte, so both are written again. For -5
    // padded to 3, the digits grow from index 65 down to 63, '-' goes to 62 and the length 4 to
    // 61.
    Frame();
    return *this;
}

void Numeral::Frame() {
    uint32_t start = TextStart();
    if (m_negative) m_area[start] = '-';
    // At most 64 digits and a sign: the count always fits the byte.
    m_area[start - 1] = static_cast<unsigned char>(cAreaSize - start);
}

ConstData Numeral::Text() const { return ConstData(m_area + TextStart(), m_area + cAreaSize); }

const unsigned char* Numeral::LengthPrefixed() const { return m_area + TextStart() - 1; }

uint64_t ConstDataToUint64(ConstData text) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        byte b = text[i];
        if (b == ' ') continue;
        if (b < '0' || b > '9') return 0;
        uint64_t digit = b - '0';
        // Both steps are tested before they are done: 1844674407370955161 may still be multiplied
        // by 10, after which a digit 5 fits and a 6 gives 0.
        if (!CanMultiply<uint64_t>(value, 10)) return 0;
        value *= 10;
        if (!CanAdd(value, digit)) return 0;
        value += digit;
    }
    return value;
}

bool ConstDataToUint64(ConstData text, uint64_t& out) {
    if (text.IsEmpty()) {
        out = 0;
        return false;
    }
    const std::optional<uint64_t> value = ReadStrictDecimal64(text);
    if (!value) return false;
    out = *value;
    return true;
}

uint64_t ReservedNameToUint64(ConstData text) {
    constexpr uint32_t cPrefixLength = 2;  // "__"
    if (text.Length() <= cPrefixLength || text[0] != '_' || text[1] != '_') return 0;
    uint64_t value = 0;
    for (uint32_t i = cPrefixLength; i < text.Length(); ++i) {
        byte b = text[i];
        if (b < '0' || b > '9') break;
        value = value * 10 + (b - '0');  // wraps on purpose for over-long runs
    }
    return value;
}
