// Domain names inside DNS messages (RFC 1035 4.1.4), read where they stand:
// DNSCompressedName is the span of a name's wire bytes (labels up to the root
// byte or a two-byte pointer); DNSName reads one through its message,
// following pointers only when it is compared, printed or written again.
// Neither owns bytes: the message must outlive them. Plain values.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "transport/relay/DNSErrors.h"

// The wire bytes of one name where it stands in a message.
struct DNSCompressedName {
    ConstData bytes;
};

// The first byte after the name that starts at begin: labels, then the root
// byte or a pointer (whose target is not examined). A missing byte, a label
// that does not fit with one byte after it, or a length byte of 64 to 191:
// BadDNSCompressedName.
const byte* SkipDNSCompressedName(const byte* begin, const byte* end);
ConstData operator>>(ConstData in, DNSCompressedName& name);
// Copies the wire bytes unchanged; too little space: DNSCompressedNameTooLong.
Data operator<<(Data out, const DNSCompressedName& name);

class DNSName {
public:
    // The most labels any walk over a name takes; a loop of pointers ends here.
    static constexpr uint32_t cMaxLabels = 255;

    // The root name, standing nowhere.
    DNSName() = default;
    // The name whose bytes start the compressed name, which lies inside
    // message. A leading pointer is followed (one only); its target must lie
    // in the message and hold a label that fits: else BadDNSName.
    DNSName(DNSCompressedName name, ConstData message);
    // The name whose first label (or leading pointer) is at offset.
    DNSName(ConstData message, uint32_t offset);

    bool IsRoot() const { return m_position == nullptr || *m_position == 0; }
    // The first label's bytes, without the length byte.
    ConstData HeadComponent() const;
    // The name without its first label (BadDNSName as for the constructor).
    DNSName TailComponents() const;
    ConstData Message() const { return m_message; }
    const byte* Position() const { return m_position; }

    friend bool Identical(const DNSName& a, const DNSName& b) { return a.m_position == b.m_position; }

private:
    ConstData m_message;
    const byte* m_position = nullptr;
};

// Same labels, ASCII case ignored. Walks over more than 255 labels: BadDNSName.
bool operator==(const DNSName& a, const DNSName& b);
// Label by label from the first, as lower-cased byte strings; a name that
// runs out of labels first is less. Not the canonical DNS order.
bool operator<(const DNSName& a, const DNSName& b);
// Against a dotted text, ASCII case ignored, with or without a final dot.
bool operator==(const DNSName& name, ConstData text);
// Each label's bytes and "." (unescaped); the root name is ".".
std::string MakeString(const DNSName& name);

// One label: 64 bytes or more: BadDNSName; too little space: DNSNameTooLong.
Data WriteDNSNameComponent(Data out, ConstData label);
Data WriteDNSRootName(Data out);
// The labels of a dotted text without the root byte; an empty label
// (a leading dot, two dots in a row) is BadDNSName, a final dot ends it.
Data WriteRelativeDNSName(Data out, ConstData text);
// As the relative form, then the root byte; "" and "." are the root name.
Data WriteAbsoluteDNSName(Data out, ConstData text);
// The name's labels, uncompressed, and the root byte.
Data operator<<(Data out, const DNSName& name);
