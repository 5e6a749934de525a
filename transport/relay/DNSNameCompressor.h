// DNSNameCompressor: name compression (RFC 1035 4.1.4) while one message is
// written. It remembers every name (and suffix) written below offset 16384
// and writes a pointer in place of any later name with the same labels.
// Belongs to the one message being written, whose space must outlive it.
#pragma once

#include <cstdint>
#include <set>

#include "foundation/bytes/ConstData.h"
#include "transport/relay/DNSName.h"

class DNSNameCompressor {
public:
    // Names starting at this offset or beyond cannot be pointed at.
    static constexpr uint32_t cPointerReach = 0x4000;
    // The depth the writers start with: at most 255 labels.
    static constexpr int cStartDepth = 256;

    // The message is written into space, from its first byte on.
    explicit DNSNameCompressor(Data space) : m_messageStart(space.Start()) {}

    // Writes name at the front of out, pointing at an earlier name with the
    // same labels (ASCII case ignored) where there is one. depth 0 or a name
    // of more labels: BadDNSName; too little space: DNSNameTooLong.
    Data Compress(Data out, const DNSName& name, int depth = cStartDepth);
    // Two bytes: 0xC000 | the earlier name's offset. DNSNameTooLong.
    Data WriteCompressionPointer(Data out, const DNSName& earlier) const;

private:
    byte* m_messageStart;
    std::set<DNSName> m_written;
};

// The name compressed, then type and class (DNSQuestionTooLong).
Data WriteDNSQuestion(Data out, const DNSName& name, unsigned short type, unsigned short dnsClass,
                      DNSNameCompressor& compressor);
// The name compressed, then type, class, ttl, the data length and the data
// (DNSRecordTooLong for too little space or data over 65535 bytes).
Data WriteDNSRecord(Data out, const DNSName& name, unsigned short type, unsigned short dnsClass, unsigned long ttl,
                    ConstData data, DNSNameCompressor& compressor);
