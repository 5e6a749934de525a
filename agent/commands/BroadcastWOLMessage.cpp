#include "agent/commands/BroadcastWOLMessage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

#include "foundation/bytes/ByteOrder.h"
#include "runtime/files/FileDescriptor.h"

namespace {

constexpr uint32_t cPatternRepeats = 16;

}  // namespace

uint32_t MakeMagicPacket(const BroadcastCommand& command, Data out) {
    static constexpr uint8_t cSync[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Data rest = out << ConstData("ZIVWol");
    rest = rest << ConstData(cSync, static_cast<uint32_t>(sizeof cSync));
    uint64_t target = command.target;
    for (uint32_t i = 0; i < cPatternRepeats; ++i) {
        uint16_t high = static_cast<uint16_t>(target >> 32);
        uint32_t low = static_cast<uint32_t>(target);
        rest = rest << BigEndian<2>(high);
        rest = rest << BigEndian<4>(low);
    }
    if (command.password[0] != 0)
        rest = rest << ConstData(command.password, static_cast<uint32_t>(sizeof command.password));
    rest = rest << ConstData("DONE");
    return out.Length() - rest.Length();
}

void BroadcastWOLMessage(uint16_t port, const BroadcastCommand& command) {
    FileDescriptor socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socketFd.IsOpen()) throw BroadcastWOLError(errno, "BroadcastWOLMessage: cannot create socket");
    int on = 1;
    if (setsockopt(socketFd.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        throw BroadcastWOLError(errno, "BroadcastWOLMessage: cannot set broadcast option");
    byte frame[cMagicPacketWithPasswordLength];
    uint32_t length = MakeMagicPacket(command, Data(frame, static_cast<uint32_t>(sizeof frame)));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(command.destination);
    if (sendto(socketFd.Get(), frame, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        throw BroadcastWOLError(errno, "BroadcastWOLMessage: cannot send message");
}
