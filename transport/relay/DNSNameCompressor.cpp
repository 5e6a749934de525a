#include "transport/relay/DNSNameCompressor.h"

#include "foundation/bytes/ByteOrder.h"

namespace {

constexpr uint16_t cPointerTag = 0xC000;
constexpr uint32_t cMaxRecordData = 65535;
constexpr uint32_t cQuestionFixedSize = 4;
constexpr uint32_t cRecordFixedSize = 10;

}  // namespace

Data DNSNameCompressor::Compress(Data out, const DNSName& name, int depth) {
    if (depth <= 0) throw BadDNSName();
    if (name.IsRoot()) return WriteDNSRootName(out);
    auto earlier = m_written.find(name);
    if (earlier != m_written.end()) return WriteCompressionPointer(out, *earlier);
    byte* label = out.Start();
    Data rest = WriteDNSNameComponent(out, name.HeadComponent());
    rest = Compress(rest, name.TailComponents(), depth - 1);
    uint32_t offset = static_cast<uint32_t>(label - m_messageStart);
    if (offset < cPointerReach) {
        ConstData message(m_messageStart, rest.Start());
        m_written.insert(DNSName(message, offset));
    }
    return rest;
}

Data DNSNameCompressor::WriteCompressionPointer(Data out, const DNSName& earlier) const {
    if (out.Length() < 2) throw DNSNameTooLong();
    uint16_t pointer = static_cast<uint16_t>(cPointerTag | (earlier.Position() - m_messageStart));
    return out << BigEndian<2>(pointer);
}

Data WriteDNSQuestion(Data out, const DNSName& name, unsigned short type, unsigned short dnsClass,
                      DNSNameCompressor& compressor) {
    Data rest = compressor.Compress(out, name);
    if (rest.Length() < cQuestionFixedSize) throw DNSQuestionTooLong();
    return rest << BigEndian<2>(type) << BigEndian<2>(dnsClass);
}

Data WriteDNSRecord(Data out, const DNSName& name, unsigned short type, unsigned short dnsClass, unsigned long ttl,
                    ConstData data, DNSNameCompressor& compressor) {
    if (data.Length() > cMaxRecordData) throw DNSRecordTooLong();
    Data rest = compressor.Compress(out, name);
    if (rest.Length() < data.Length() + cRecordFixedSize) throw DNSRecordTooLong();
    uint16_t length = static_cast<uint16_t>(data.Length());
    return rest << BigEndian<2>(type) << BigEndian<2>(dnsClass) << BigEndian<4>(ttl) << BigEndian<2>(length) << data;
}
