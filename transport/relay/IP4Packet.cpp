#include "transport/relay/IP4Packet.h"

#include "foundation/bytes/ByteOrder.h"

namespace {

constexpr uint8_t cVersion4 = 4;
constexpr uint16_t cDontFragmentFlag = 0x4000;
constexpr uint16_t cMoreFragmentsFlag = 0x2000;
constexpr uint16_t cFragmentOffsetMask = 0x1FFF;
constexpr uint32_t cChecksumOffset = 10;

}  // namespace

uint16_t IP4Checksum(ConstData data) {
    uint32_t sum = 0;
    uint32_t i = 0;
    for (; i + 1 < data.Length(); i += 2) sum += (static_cast<uint32_t>(data[i]) << 8) | data[i + 1];
    if (i < data.Length()) sum += static_cast<uint32_t>(data[i]) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

ConstData operator>>(ConstData in, IP4Header& header) {
    if (in.Length() < IP4Header::cFixedSize) throw BadIP4Packet();
    uint8_t versionAndLength = in[0];
    uint32_t headerLength = (versionAndLength & 0x0F) * 4u;
    if ((versionAndLength >> 4) != cVersion4 || headerLength < IP4Header::cFixedSize || headerLength > in.Length())
        throw BadIP4Packet();
    uint16_t flags = 0;
    uint16_t checksum = 0;
    in.From(1) >> BigEndian<1>(header.typeOfService) >> BigEndian<2>(header.totalLength) >>
        BigEndian<2>(header.identification) >> BigEndian<2>(flags) >> BigEndian<1>(header.timeToLive) >>
        BigEndian<1>(header.protocol) >> BigEndian<2>(checksum) >> BigEndian<4>(header.source) >>
        BigEndian<4>(header.destination);
    header.dontFragment = (flags & cDontFragmentFlag) != 0;
    header.moreFragments = (flags & cMoreFragmentsFlag) != 0;
    header.fragmentOffset = flags & cFragmentOffsetMask;
    header.options = in.Sub(IP4Header::cFixedSize, headerLength);
    return in.From(headerLength);
}

ConstData operator>>(ConstData in, IP4Packet& packet) {
    ConstData afterHeader = in >> packet.header;
    uint32_t headerLength = in.Length() - afterHeader.Length();
    if (IP4Checksum(in.Sub(0, headerLength)) != 0) throw BadIP4Packet();
    if (packet.header.totalLength > in.Length()) throw IP4PacketTooLong();
    // A total length shorter than the header leaves no data.
    uint32_t end = packet.header.totalLength < headerLength ? headerLength : packet.header.totalLength;
    packet.data = in.Sub(headerLength, end);
    return in.From(end);
}

ConstData operator>>(ConstData in, IP4PacketIgnoringLength& packet) {
    packet.data = in >> packet.header;
    return ConstData(in.End(), in.End());
}

Data operator<<(Data out, const IP4Header& header) {
    uint32_t size = header.HeaderSize();
    if (out.Length() < size) throw IP4PacketTooLong();
    uint8_t versionAndLength = static_cast<uint8_t>((cVersion4 << 4) | (size / 4));
    uint16_t flags = static_cast<uint16_t>((header.dontFragment ? cDontFragmentFlag : 0) |
                                           (header.moreFragments ? cMoreFragmentsFlag : 0) |
                                           (header.fragmentOffset & cFragmentOffsetMask));
    uint16_t checksum = 0;
    Data rest = out << BigEndian<1>(versionAndLength) << BigEndian<1>(header.typeOfService)
                    << BigEndian<2>(header.totalLength) << BigEndian<2>(header.identification) << BigEndian<2>(flags)
                    << BigEndian<1>(header.timeToLive) << BigEndian<1>(header.protocol) << BigEndian<2>(checksum)
                    << BigEndian<4>(header.source) << BigEndian<4>(header.destination);
    rest = rest << header.options;
    for (uint32_t i = 0; i < header.OptionPaddingSize(); ++i) rest[i] = 0;
    checksum = IP4Checksum(ConstData(out.Sub(0, size)));
    out.From(cChecksumOffset) << BigEndian<2>(checksum);
    return out.From(size);
}

Data operator<<(Data out, const IP4Packet& packet) {
    if (out.Length() < packet.header.totalLength || out.Length() < packet.header.HeaderSize() + packet.data.Length())
        throw IP4PacketTooLong();
    Data rest = out << packet.header;
    return rest << packet.data;
}
