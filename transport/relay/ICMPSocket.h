// The raw ICMP socket of relay distance probing: open, close, send one
// datagram to an address, receive one datagram (IPv4 header included) with a
// time-out, set the outgoing time-to-live, and this process's 16-bit ICMP
// identifier. AutoICMPSocket owns one descriptor. A socket belongs to the one
// selector that opened it; the emulated receive time-out (below) is one value
// for the whole process, so only one selector probes at a time.
#pragma once

#include <sys/socket.h>

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/network/IPAddress.h"
#include "transport/relay/SocketError.h"

namespace UnixPlatform {

// A new raw IPv4 socket for ICMP, close-on-exec; needs the agent's
// privileges. Throws SocketError.
int OpenICMPSocket();
// Throws SocketError when close fails.
void CloseICMPSocket(int socket);
// Sends data as one datagram to the address; the kernel adds the IPv4
// header. Throws SocketError.
void Send(int socket, IPAddress address, ConstData data);
// Reads one datagram into the free room of out and advances its cursor; when
// nothing arrives within the receive time-out out is left unchanged. Throws
// SocketError for any other failure.
void Receive(int socket, Buffer& out);
// The receive time-out (SO_RCVTIMEO). 0 makes the socket non-blocking, and a
// socket once non-blocking stays so. Where the option is refused
// (ENOPROTOOPT) the socket becomes non-blocking and Receive polls once a
// millisecond for the time-out's whole milliseconds. Throws SocketError.
void SetReceiveTimeout(int socket, TimeInterval timeout);
// IP_TTL of what the socket sends. Throws SocketError.
void SetOutgoingTimeToLive(int socket, unsigned char ttl);
// The low 16 bits of the process identifier, taken on the first call.
uint16_t ICMPProcessIdentifier();

// Sets an int-valued socket option. Throws SocketError.
template <int Level, int Option>
void SetSockOpt(int socket, int value) {
    ThrowSocketError(setsockopt(socket, Level, Option, &value, sizeof value));
}

}  // namespace UnixPlatform

// Owns one ICMP socket descriptor (-1 for none) and closes it when destroyed,
// ignoring a failed close.
class AutoICMPSocket {
public:
    AutoICMPSocket() = default;
    explicit AutoICMPSocket(int socket) : m_socket(socket) {}
    AutoICMPSocket(const AutoICMPSocket&) = delete;
    AutoICMPSocket& operator=(const AutoICMPSocket&) = delete;
    ~AutoICMPSocket();

    int Get() const { return m_socket; }

private:
    int m_socket = -1;
};
