#include "foundation/errors/DebugMessage.h"

#include <algorithm>
#include <cstring>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/Numeral.h"

unsigned char DebugMessage::message[DebugMessage::cMaxLength + 2] = {};

namespace {

void Empty() {
    DebugMessage::message[0] = 0;
    DebugMessage::message[1] = 0;
}

}  // namespace

DebugMessage::DebugMessage() { Empty(); }

DebugMessage::DebugMessage(const char* text) {
    Empty();
    *this << text;
}

DebugMessage& DebugMessage::operator<<(ConstData bytes) {
    const uint32_t length = message[0];
    const uint32_t count = std::min(bytes.Length(), cMaxLength - length);
    if (count) std::memcpy(message + 1 + length, bytes.Start(), count);
    message[0] = static_cast<unsigned char>(length + count);
    message[1 + length + count] = 0;
    return *this;
}

DebugMessage& DebugMessage::operator<<(const char* text) { return *this << ConstData(text); }

DebugMessage& DebugMessage::operator<<(uint32_t value) { return *this << Numeral(value).Text(); }

DebugMessage& DebugMessage::operator<<(int32_t value) { return *this << Numeral(value).Text(); }

DebugMessage& DebugMessage::operator<<(unsigned long value) { return *this << Numeral(value).Text(); }

DebugMessage& DebugMessage::operator<<(long value) { return *this << Numeral(value).Text(); }

DebugMessage& DebugMessage::operator<<(unsigned long long value) { return *this << Numeral(value).Text(); }

DebugMessage& DebugMessage::operator<<(long long value) { return *this << Numeral(value).Text(); }

DebugMessage& DebugMessage::operator<<(const void* pointer) {
    // Eight digits are a whole pointer of the 32-bit systems; wider ones keep all their digits.
    static constexpr uint32_t cMinDigits = 8;
    return *this << MakeAsciiHexNumeral64(reinterpret_cast<uintptr_t>(pointer), cMinDigits).Text();
}

ConstData DebugMessage::Text() { return ConstData(message + 1, static_cast<uint32_t>(message[0])); }

void ShowDebugMessage(const unsigned char*, unsigned char) {}

DebugMessage& TraceDebugMessage(DebugMessage& message) { return message; }
