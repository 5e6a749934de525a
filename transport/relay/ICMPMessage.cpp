#include "transport/relay/ICMPMessage.h"

#include "foundation/bytes/ByteOrder.h"
#include "transport/relay/IP4Packet.h"

namespace {

constexpr uint32_t cMessageHeaderSize = 4;
constexpr uint32_t cEchoHeaderSize = 4;
constexpr uint32_t cErrorUnusedSize = 4;
constexpr uint32_t cChecksumOffset = 2;

}  // namespace

ICMPMessage::ICMPMessage(ConstData in) { in >> *this; }

ConstData operator>>(ConstData in, ICMPMessage& message) {
    if (IP4Checksum(in) != 0) throw BadICMPMessage();
    ICMPMessageIgnoringChecksum unchecked;
    ConstData rest = in >> unchecked;
    message = unchecked;
    return rest;
}

ConstData operator>>(ConstData in, ICMPMessageIgnoringChecksum& message) {
    if (in.Length() < cMessageHeaderSize) throw BadICMPMessage();
    message.type = in[0];
    message.code = in[1];
    message.body = in.From(cMessageHeaderSize);
    return ConstData(in.End(), in.End());
}

ConstData operator>>(ConstData in, ICMPEcho& echo) {
    if (in.Length() < cEchoHeaderSize) throw ICMPEchoTooShort();
    echo.data = in >> BigEndian<2>(echo.identifier) >> BigEndian<2>(echo.sequenceNumber);
    return ConstData(in.End(), in.End());
}

ConstData operator>>(ConstData in, ICMPError& error) {
    if (in.Length() < cErrorUnusedSize) throw ICMPErrorTooShort();
    error.datagram = in.From(cErrorUnusedSize);
    return ConstData(in.End(), in.End());
}

Data operator<<(Data out, const ICMPEcho& echo) {
    if (out.Length() < echo.data.Length() + cEchoHeaderSize) throw ICMPEchoTooLong();
    Data rest = out << BigEndian<2>(echo.identifier) << BigEndian<2>(echo.sequenceNumber);
    return rest << echo.data;
}

Data operator<<(Data out, const ICMPMessage& message) {
    uint32_t size = message.body.Length() + cMessageHeaderSize;
    if (out.Length() < size) throw ICMPMessageTooLong();
    uint16_t checksum = 0;
    Data rest = out << BigEndian<1>(message.type) << BigEndian<1>(message.code) << BigEndian<2>(checksum);
    rest = rest << message.body;
    checksum = IP4Checksum(ConstData(out.Sub(0, size)));
    out.From(cChecksumOffset) << BigEndian<2>(checksum);
    return rest;
}
