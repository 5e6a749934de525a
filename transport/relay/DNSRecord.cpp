#include "transport/relay/DNSRecord.h"

#include "foundation/bytes/ByteOrder.h"

namespace {

constexpr uint32_t cQuestionFixedSize = 4;
constexpr uint32_t cRecordFixedSize = 10;
constexpr uint32_t cMaxRecordData = 65535;
constexpr uint32_t cServiceFixedSize = 6;
constexpr uint32_t cAddressSize = 4;
const ConstData cTavrelTTLPrefix("\x0BTavrelTTL=");

}  // namespace

bool StartsWithTavrelTTLRecord(ConstData data) {
    return data.Length() > cTavrelTTLPrefix.Length() && data.StartsWith(cTavrelTTLPrefix);
}

ConstData operator>>(ConstData in, DNSQuestion& question) {
    ConstData rest = in >> question.name;
    if (rest.Length() < cQuestionFixedSize) throw BadDNSQuestion();
    return rest >> BigEndian<2>(question.type) >> BigEndian<2>(question.dnsClass);
}

ConstData operator>>(ConstData in, DNSRecord& record) {
    ConstData rest = in >> record.name;
    if (rest.Length() < cRecordFixedSize) throw BadDNSRecord();
    uint16_t length = 0;
    rest = rest >> BigEndian<2>(record.type) >> BigEndian<2>(record.dnsClass) >> BigEndian<4>(record.ttl) >>
           BigEndian<2>(length);
    if (length > rest.Length()) throw BadDNSRecord();
    record.data = rest.Sub(0, length);
    return rest.From(length);
}

ConstData operator>>(ConstData in, DNSIP4AddressRecordData& data) {
    if (in.Length() < cAddressSize) throw BadDNSIP4AddressRecordData();
    return in >> BigEndian<4>(data.address);
}

ConstData operator>>(ConstData in, DNSServiceRecordData& data) {
    if (in.Length() < cServiceFixedSize) throw BadDNSServiceRecordData();
    ConstData rest = in >> BigEndian<2>(data.priority) >> BigEndian<2>(data.weight) >> BigEndian<2>(data.port);
    return rest >> data.target;
}

ConstData operator>>(ConstData in, DNSTavrelTTLRecordData& data) {
    if (!StartsWithTavrelTTLRecord(in)) throw BadDNSTavrelTTLRecordData();
    return in.From(cTavrelTTLPrefix.Length()) >> BigEndian<1>(data.maximumTTL);
}

Data operator<<(Data out, const DNSQuestion& question) {
    if (out.Length() < question.name.bytes.Length() + cQuestionFixedSize) throw DNSQuestionTooLong();
    return out << question.name << BigEndian<2>(question.type) << BigEndian<2>(question.dnsClass);
}

Data operator<<(Data out, const DNSRecord& record) {
    if (record.data.Length() > cMaxRecordData ||
        out.Length() < record.name.bytes.Length() + cRecordFixedSize + record.data.Length())
        throw DNSRecordTooLong();
    uint16_t length = static_cast<uint16_t>(record.data.Length());
    return out << record.name << BigEndian<2>(record.type) << BigEndian<2>(record.dnsClass)
               << BigEndian<4>(record.ttl) << BigEndian<2>(length) << record.data;
}

Data operator<<(Data out, const DNSIP4AddressRecordData& data) {
    if (out.Length() < cAddressSize) throw DNSIP4AddressRecordDataTooLong();
    return out << BigEndian<4>(data.address);
}

Data operator<<(Data out, const DNSServiceRecordData& data) {
    if (out.Length() < cServiceFixedSize + data.target.bytes.Length()) throw DNSServiceRecordDataTooLong();
    return out << BigEndian<2>(data.priority) << BigEndian<2>(data.weight) << BigEndian<2>(data.port) << data.target;
}

Data operator<<(Data out, const DNSTavrelTTLRecordData& data) {
    if (out.Length() < DNSTavrelTTLRecordData::cSize) throw DNSTavrelTTLRecordDataTooLong();
    return (out << cTavrelTTLPrefix) << BigEndian<1>(data.maximumTTL);
}
