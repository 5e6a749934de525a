// Questions and resource records of DNS messages (RFC 1035 4.1.2, 4.1.3) and
// the record data this agent understands: A (type 1), SRV (type 33, RFC
// 2782) and the "TavrelTTL=" TXT record (type 16) carrying the largest
// time-to-live worth probing a relay with. Names stay in the message as spans
// (DNSCompressedName). Plain values.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "transport/relay/DNSErrors.h"
#include "transport/relay/DNSName.h"

struct DNSQuestion {
    DNSCompressedName name;
    uint16_t type = 0;
    uint16_t dnsClass = 0;
};

struct DNSRecord {
    static constexpr uint16_t cTypeA = 1;
    static constexpr uint16_t cTypeTXT = 16;
    static constexpr uint16_t cTypeSRV = 33;
    static constexpr uint16_t cClassIN = 1;

    DNSCompressedName name;
    uint16_t type = 0;
    uint16_t dnsClass = 0;
    uint32_t ttl = 0;
    ConstData data;
};

struct DNSIP4AddressRecordData {
    uint32_t address = 0;
};

struct DNSServiceRecordData {
    uint16_t priority = 0;
    uint16_t weight = 0;
    uint16_t port = 0;
    DNSCompressedName target;
};

// One character-string: 0x0B, "TavrelTTL=", the byte.
struct DNSTavrelTTLRecordData {
    static constexpr uint32_t cSize = 12;
    uint8_t maximumTTL = 0;
};

// Whether data begins with 0x0B "TavrelTTL=" and holds one more byte.
bool StartsWithTavrelTTLRecord(ConstData data);

// The name's span, then 4 bytes (else BadDNSQuestion).
ConstData operator>>(ConstData in, DNSQuestion& question);
// The name's span, then 10 bytes and the data (else BadDNSRecord).
ConstData operator>>(ConstData in, DNSRecord& record);
// 4 bytes (else BadDNSIP4AddressRecordData); later bytes are the caller's.
ConstData operator>>(ConstData in, DNSIP4AddressRecordData& data);
// 6 bytes (else BadDNSServiceRecordData), then the target's span.
ConstData operator>>(ConstData in, DNSServiceRecordData& data);
// BadDNSTavrelTTLRecordData unless StartsWithTavrelTTLRecord.
ConstData operator>>(ConstData in, DNSTavrelTTLRecordData& data);

// Writers copy names' wire bytes unchanged and need the whole element's
// length before writing anything, else the element's TooLong class.
Data operator<<(Data out, const DNSQuestion& question);
Data operator<<(Data out, const DNSRecord& record);
Data operator<<(Data out, const DNSIP4AddressRecordData& data);
Data operator<<(Data out, const DNSServiceRecordData& data);
Data operator<<(Data out, const DNSTavrelTTLRecordData& data);
