// DNSMessageHeader: the 12-byte header of a DNS message (RFC 1035 4.1.1).
// Bits 6 to 4 of the flag word are ignored when read and written as 0. A
// plain value.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "transport/relay/DNSErrors.h"

struct DNSMessageHeader {
    static constexpr uint32_t cSize = 12;

    uint16_t id = 0;
    bool isResponse = false;
    // 4 significant bits each.
    uint8_t opcode = 0;
    bool authoritativeAnswer = false;
    bool truncated = false;
    bool recursionDesired = false;
    bool recursionAvailable = false;
    uint8_t responseCode = 0;
    uint16_t questionCount = 0;
    uint16_t answerCount = 0;
    uint16_t authorityCount = 0;
    uint16_t additionalCount = 0;
};

// Fewer than 12 bytes: BadDNSMessageHeader.
ConstData operator>>(ConstData in, DNSMessageHeader& header);
// Less than 12 bytes of space: DNSMessageHeaderTooLong.
Data operator<<(Data out, const DNSMessageHeader& header);
