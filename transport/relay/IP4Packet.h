// IPv4 packets (RFC 791) as relay probing reads them: the header record, the
// packet (header and data), and the Internet checksum (RFC 1071). Readers take
// the span that starts at the element and return the bytes after what they
// read; writers take the free room and return the room after what they wrote.
// Views point into the bytes read, which must outlive them. Plain values.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/network/IPAddress.h"

// A header or packet that is not IPv4 or does not fit the bytes read.
ZIV_EXCEPTION_CLASS(BadIP4Packet, DebuggableException);
// A packet longer than the bytes read, or than the room to write it.
ZIV_EXCEPTION_CLASS(IP4PacketTooLong, DebuggableException);

// The RFC 1071 sum of the bytes as big-endian 16-bit words (an odd last byte
// is a high byte), complemented. Data carrying a correct checksum give 0.
uint16_t IP4Checksum(ConstData data);

// The stored fields; version, header length and checksum are derived when
// writing and verified when reading.
struct IP4Header {
    static constexpr uint8_t cProtocolICMP = 1;
    static constexpr uint32_t cFixedSize = 20;

    uint8_t typeOfService = 0;
    uint16_t totalLength = 0;
    uint16_t identification = 0;
    bool dontFragment = false;
    bool moreFragments = false;
    // 13 bits.
    uint16_t fragmentOffset = 0;
    uint8_t timeToLive = 0;
    uint8_t protocol = 0;
    IPAddress source = 0;
    IPAddress destination = 0;
    ConstData options;

    // The zero bytes that bring the options to a multiple of 4.
    uint32_t OptionPaddingSize() const { return 3 - ((options.Length() + 3) % 4); }
    uint32_t HeaderSize() const { return cFixedSize + options.Length() + OptionPaddingSize(); }
};

struct IP4Packet {
    IP4Header header;
    ConstData data;

    // The total length becomes HeaderSize() + data length.
    void SetTotalLength() { header.totalLength = static_cast<uint16_t>(header.HeaderSize() + data.Length()); }
};

// The reading mode whose data are every byte after the header, whatever the
// total length says, and whose header checksum is not tested: a raw socket's
// datagram, or the truncated datagram inside an ICMP error.
struct IP4PacketIgnoringLength : IP4Packet {};

// Fewer than 20 bytes, a version other than 4, or a header length below 20
// or beyond the bytes: BadIP4Packet. The checksum is not tested.
ConstData operator>>(ConstData in, IP4Header& header);
// The header with a verified checksum (else BadIP4Packet) and the data up to
// the total length, which must lie within the bytes (else IP4PacketTooLong).
ConstData operator>>(ConstData in, IP4Packet& packet);
// The header, and everything after it as data; returns the empty rest.
ConstData operator>>(ConstData in, IP4PacketIgnoringLength& packet);
// Less room than HeaderSize() (or, for a packet, than the total length):
// IP4PacketTooLong, nothing written.
Data operator<<(Data out, const IP4Header& header);
Data operator<<(Data out, const IP4Packet& packet);
