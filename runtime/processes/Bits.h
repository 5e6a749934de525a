// Bit counting, lowest and highest clear bit and bit reversal over 16- and
// 32-bit values, through four 256-entry byte tables built at compile time.
// Constant after start-up; every thread.
#pragma once

#include <array>
#include <cstdint>

struct Bits {
    static const std::array<uint8_t, 256> count;  // set bits of the byte
    static const std::array<uint8_t, 256> firstZero;  // index of the lowest clear bit, 8 for 0xFF
    static const std::array<uint8_t, 256> lastZero;   // index of the highest clear bit, 8 for 0xFF
    static const std::array<uint8_t, 256> reverse;    // the byte with its bit order reversed

    static uint32_t Count(uint16_t value);
    static uint32_t Count(uint32_t value);
    // Bit 0 is the least significant; a value without a clear bit gives its
    // width (16 or 32).
    static uint32_t FirstZero(uint16_t value);
    static uint32_t FirstZero(uint32_t value);
    static uint32_t LastZero(uint16_t value);
    static uint32_t LastZero(uint32_t value);
    // Bit 0 swaps with bit 15 (or 31).
    static uint16_t Reverse(uint16_t value);
    static uint32_t Reverse(uint32_t value);
};
