#include "transport/relay/DNSMessageHeader.h"

#include "foundation/bytes/ByteOrder.h"

namespace {

constexpr uint16_t cResponseFlag = 0x8000;
constexpr unsigned cOpcodeShift = 11;
constexpr uint16_t cOpcodeMask = 0x7800;
constexpr uint16_t cAuthoritativeFlag = 0x0400;
constexpr uint16_t cTruncatedFlag = 0x0200;
constexpr uint16_t cRecursionDesiredFlag = 0x0100;
constexpr uint16_t cRecursionAvailableFlag = 0x0080;
constexpr uint16_t cResponseCodeMask = 0x000F;

}  // namespace

ConstData operator>>(ConstData in, DNSMessageHeader& header) {
    if (in.Length() < DNSMessageHeader::cSize) throw BadDNSMessageHeader();
    uint16_t flags = 0;
    ConstData rest = in >> BigEndian<2>(header.id) >> BigEndian<2>(flags) >> BigEndian<2>(header.questionCount) >>
                     BigEndian<2>(header.answerCount) >> BigEndian<2>(header.authorityCount) >>
                     BigEndian<2>(header.additionalCount);
    header.isResponse = (flags & cResponseFlag) != 0;
    header.opcode = static_cast<uint8_t>((flags & cOpcodeMask) >> cOpcodeShift);
    header.authoritativeAnswer = (flags & cAuthoritativeFlag) != 0;
    header.truncated = (flags & cTruncatedFlag) != 0;
    header.recursionDesired = (flags & cRecursionDesiredFlag) != 0;
    header.recursionAvailable = (flags & cRecursionAvailableFlag) != 0;
    header.responseCode = static_cast<uint8_t>(flags & cResponseCodeMask);
    return rest;
}

Data operator<<(Data out, const DNSMessageHeader& header) {
    if (out.Length() < DNSMessageHeader::cSize) throw DNSMessageHeaderTooLong();
    uint16_t flags = static_cast<uint16_t>(
        (header.isResponse ? cResponseFlag : 0) | ((header.opcode << cOpcodeShift) & cOpcodeMask) |
        (header.authoritativeAnswer ? cAuthoritativeFlag : 0) | (header.truncated ? cTruncatedFlag : 0) |
        (header.recursionDesired ? cRecursionDesiredFlag : 0) |
        (header.recursionAvailable ? cRecursionAvailableFlag : 0) | (header.responseCode & cResponseCodeMask));
    return out << BigEndian<2>(header.id) << BigEndian<2>(flags) << BigEndian<2>(header.questionCount)
               << BigEndian<2>(header.answerCount) << BigEndian<2>(header.authorityCount)
               << BigEndian<2>(header.additionalCount);
}
