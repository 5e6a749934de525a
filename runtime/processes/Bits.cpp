/*
 * Answers bit questions about 16- and 32-bit values one byte at a time. Four rules work out the
 * answer for a single byte bit by bit, MakeTable runs each over all 256 bytes at compile time, and
 * the templates combine the table entries by byte position. The public overloads only pick the
 * width.
 */
#include "runtime/processes/Bits.h"

#include <array>

namespace {

using Table = std::array<uint8_t, 256>;

constexpr Table MakeTable(uint8_t (*rule)(unsigned)) {
    Table table{};
    for (unsigned b = 0; b < 256; ++b) table[b] = rule(b);
    return table;
}

constexpr uint8_t CountRule(unsigned b) {
    uint8_t n = 0;
    for (unsigned bit = 0; bit < 8; ++bit) n += (b >> bit) & 1;
    return n;
}

constexpr uint8_t FirstZeroRule(unsigned b) {
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!((b >> bit) & 1)) return static_cast<uint8_t>(bit);
    }
    // The templates skip 0xFF bytes, so this entry matters only to code that reads the table
    // directly.
    return 8;
}

constexpr uint8_t LastZeroRule(unsigned b) {
    // Tests before it decrements, so bit runs from 7 to 0 without the unsigned counter wrapping
    // inside the loop.
    for (unsigned bit = 8; bit-- > 0;) {
        if (!((b >> bit) & 1)) return static_cast<uint8_t>(bit);
    }
    return 8;
}

constexpr uint8_t ReverseRule(unsigned b) {
    uint8_t r = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) r |= static_cast<uint8_t>(1u << (7 - bit));
    }
    return r;
}

template <typename T>
uint32_t CountOf(T value) {
    uint32_t n = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) n += Bits::count[(value >> (8 * i)) & 0xFF];
    return n;
}

template <typename T>
uint32_t FirstZeroOf(T value) {
    for (unsigned i = 0; i < sizeof(T); ++i) {
        unsigned b = (value >> (8 * i)) & 0xFF;
        // The lowest byte with a clear bit decides: 0x00FF skips byte 0, and byte 1 gives 0 + 8 =
        // 8.
        if (b != 0xFF) return Bits::firstZero[b] + 8 * i;
    }
    return 8 * sizeof(T);
}

template <typename T>
uint32_t LastZeroOf(T value) {
    for (unsigned i = sizeof(T); i-- > 0;) {
        unsigned b = (value >> (8 * i)) & 0xFF;
        // Searched from the top byte down: 0xFF7F skips byte 1, and byte 0 gives 7.
        if (b != 0xFF) return Bits::lastZero[b] + 8 * i;
    }
    return 8 * sizeof(T);
}

template <typename T>
T ReverseOf(T value) {
    T r = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) {
        T b = Bits::reverse[(value >> (8 * i)) & 0xFF];
        // Each reversed byte goes to the mirrored position: in 16 bits, 0x0001 becomes 0x80
        // shifted by 8, or 0x8000.
        r = static_cast<T>(r | (b << (8 * (sizeof(T) - 1 - i))));
    }
    return r;
}

}  // namespace

// constinit demands compile-time values, so other files' static initializers can already use the
// tables.
constinit const Table Bits::count = MakeTable(CountRule);
constinit const Table Bits::firstZero = MakeTable(FirstZeroRule);
constinit const Table Bits::lastZero = MakeTable(LastZeroRule);
constinit const Table Bits::reverse = MakeTable(ReverseRule);

uint32_t Bits::Count(uint16_t value) { return CountOf(value); }
uint32_t Bits::Count(uint32_t value) { return CountOf(value); }
uint32_t Bits::FirstZero(uint16_t value) { return FirstZeroOf(value); }
uint32_t Bits::FirstZero(uint32_t value) { return FirstZeroOf(value); }
uint32_t Bits::LastZero(uint16_t value) { return LastZeroOf(value); }
uint32_t Bits::LastZero(uint32_t value) { return LastZeroOf(value); }
uint16_t Bits::Reverse(uint16_t value) { return ReverseOf(value); }
uint32_t Bits::Reverse(uint32_t value) { return ReverseOf(value); }
