#include "runtime/network/IPAddress.h"

#include "foundation/bytes/AsciiNumeral.h"

namespace {

// Four numbers of up to three digits and three dots.
constexpr uint32_t cMaxDottedAddressLength = 15;
constexpr uint32_t cOctetLimit = 256;

uint32_t ReadOctet(ConstData text) {
    uint32_t value = ReadAsciiDecimalNumeral(text);
    if (value >= cOctetLimit) throw NotAnIPAddress();
    return value;
}

}  // namespace

IPAddress TextToIPAddress(ConstData text) {
    if (text.Length() > cMaxDottedAddressLength) throw NotAnIPAddress();
    IPAddress address = 0;
    uint32_t position = 0;
    for (int part = 0; part < 3; ++part) {
        uint32_t dot = position;
        while (dot < text.Length() && text[dot] != '.') ++dot;
        if (dot == text.Length()) throw NotAnIPAddress();
        address = (address << 8) | ReadOctet(text.Sub(position, dot));
        position = dot + 1;
    }
    return (address << 8) | ReadOctet(text.From(position));
}

std::string IPAddressToText(IPAddress address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) text += '.';
        text += std::to_string((address >> shift) & 0xFF);
    }
    return text;
}
