#include "agent/commands/MACAddressToText.h"

USAsciiStringOfCapacity<17> MACAddressToText(MACAddress mac) {
    static constexpr char cDigits[] = "0123456789abcdef";
    char text[17];
    for (int i = 0; i < 6; ++i) {
        unsigned value = static_cast<unsigned>(mac >> (8 * (5 - i))) & 0xFF;
        text[3 * i] = cDigits[value >> 4];
        text[3 * i + 1] = cDigits[value & 0xF];
        if (i < 5) text[3 * i + 2] = '-';
    }
    return USAsciiStringOfCapacity<17>(ConstData(text, static_cast<uint32_t>(sizeof text)));
}
