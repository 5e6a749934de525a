#include "transport/http/connection/TcpConnection.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "transport/http/connection/HostLookup.h"

FileDescriptor TcpConnection::OpenSocket(int64_t timeoutMilliseconds) {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen() || timeoutMilliseconds <= 0) return socket;
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(timeoutMilliseconds / 1000);
    timeout.tv_usec = static_cast<suseconds_t>((timeoutMilliseconds % 1000) * 1000);
    // A socket without its time-outs still works; only a dead peer then
    // waits for the stop functor instead of the clock.
    setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return socket;
}

bool TcpConnection::FindAddress(const char* name, in_addr& address) {
    if (inet_pton(AF_INET, name, &address) == 1) return true;
    return HostLookup::The()(name, address);
}

bool TcpConnection::Connect(int socket, const in_addr& address, uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    peer.sin_port = htons(port);
    return connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
}
