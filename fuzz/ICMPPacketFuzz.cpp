// The ICMP packet readers on arbitrary bytes, in the order relay probing
// applies them to a received datagram: the IPv4 packet (length ignored),
// the ICMP message, then the echo or the error body with its embedded
// datagram read both ways and its embedded echo request.
#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "transport/relay/ICMPMessage.h"
#include "transport/relay/IP4Packet.h"

namespace {

void ReadEmbeddedRequest(ConstData datagram, bool complete) {
    ConstData icmp;
    if (complete) {
        IP4Packet packet;
        datagram >> packet;
        icmp = packet.data;
    } else {
        IP4PacketIgnoringLength packet;
        datagram >> packet;
        icmp = packet.data;
    }
    ICMPMessageIgnoringChecksum request;
    icmp >> request;
    ICMPEcho echo;
    request.body >> echo;
}

template <typename Read>
void Guarded(Read read) {
    try {
        read();
    } catch (const DebuggableException&) {
        // Malformed input is refused by the readers' classes.
    } catch (const BadICMPMessage&) {
        // So is a damaged ICMP message,
    } catch (const ICMPEchoTooShort&) {
        // an echo body too short for its fields,
    } catch (const ICMPErrorTooShort&) {
        // and an error body without its datagram.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    const ConstData datagram(data, static_cast<uint32_t>(size));
    Guarded([&] {
        IP4PacketIgnoringLength packet;
        datagram >> packet;
        ICMPMessage message(packet.data);
        if (message.type == ICMPMessage::cEchoReply) {
            ICMPEcho echo;
            message.body >> echo;
            return;
        }
        ICMPError error;
        message.body >> error;
        Guarded([&] { ReadEmbeddedRequest(error.datagram, false); });
        Guarded([&] { ReadEmbeddedRequest(error.datagram, true); });
    });
    // The checksum-free forms on the raw bytes too, so that the fuzzer need
    // not find a valid checksum to reach them.
    Guarded([&] { ReadEmbeddedRequest(datagram, false); });
    Guarded([&] { ReadEmbeddedRequest(datagram, true); });
    return 0;
}
