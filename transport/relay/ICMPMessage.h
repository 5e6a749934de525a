// ICMP messages (RFC 792) as relay probing uses them: the message (type,
// code, body), the echo body of requests and replies, and the error body of
// time-exceeded and destination-unreachable messages. Readers return the
// bytes after what they read, writers the room after what they wrote; bodies
// are views into the bytes read. Plain values.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

// Empty failure types, caught by type.
struct ICMPEchoTooShort {};
struct ICMPEchoTooLong {};
struct ICMPErrorTooShort {};
struct BadICMPMessage {};
struct ICMPMessageTooLong {};

struct ICMPMessage {
    static constexpr uint8_t cEchoReply = 0;
    static constexpr uint8_t cDestinationUnreachable = 3;
    static constexpr uint8_t cEchoRequest = 8;
    static constexpr uint8_t cTimeExceeded = 11;

    ICMPMessage() = default;
    ICMPMessage(uint8_t messageType, uint8_t messageCode, ConstData messageBody)
        : type(messageType), code(messageCode), body(messageBody) {}
    // Reads the whole span as one message, checksum verified (BadICMPMessage).
    explicit ICMPMessage(ConstData in);

    uint8_t type = 0;
    uint8_t code = 0;
    ConstData body;
};

// The reading mode that skips the checksum test (the echo request embedded in
// an ICMP error, which routers need not keep intact).
struct ICMPMessageIgnoringChecksum : ICMPMessage {};

struct ICMPEcho {
    uint16_t identifier = 0;
    uint16_t sequenceNumber = 0;
    ConstData data;
};

struct ICMPError {
    // The datagram that caused the message: its IPv4 header and at least the
    // first 8 bytes of its data.
    ConstData datagram;
};

// The checksum over the whole span must give 0, and at least 4 bytes:
// else BadICMPMessage. The body is the rest of the span.
ConstData operator>>(ConstData in, ICMPMessage& message);
// Fewer than 4 bytes: BadICMPMessage.
ConstData operator>>(ConstData in, ICMPMessageIgnoringChecksum& message);
// Fewer than 4 bytes: ICMPEchoTooShort; the data are the rest.
ConstData operator>>(ConstData in, ICMPEcho& echo);
// Fewer than 4 bytes: ICMPErrorTooShort; the datagram follows the 4 bytes.
ConstData operator>>(ConstData in, ICMPError& error);
// Room for fewer than data + 4 bytes: ICMPEchoTooLong.
Data operator<<(Data out, const ICMPEcho& echo);
// Room for fewer than body + 4 bytes: ICMPMessageTooLong. The checksum over
// the written message goes into bytes 2-3.
Data operator<<(Data out, const ICMPMessage& message);
