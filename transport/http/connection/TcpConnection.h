// TcpConnection: the one way both HTTP clients (HttpGet and the request-style
// exchange) reach a server over TCP: a socket with send and receive
// time-outs, the server's IPv4 address (a dotted literal as it is written,
// any other name through HostLookup, the resolver's test seam), and the
// connect. The socket is held by a FileDescriptor from the moment it is
// made, so it is closed in one place, through the FileSystemCalls seam that
// tests watch and fail. Stateless; the calls run on the caller's thread
// (the lookup and connect block it).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "runtime/files/FileDescriptor.h"

struct TcpConnection {
    // A new IPv4 stream socket (close-on-exec) whose sends and receives time
    // out after timeoutMilliseconds; 0 or less: they never time out. Nothing
    // held when the system refuses a socket (errno says why).
    static FileDescriptor OpenSocket(int64_t timeoutMilliseconds);
    // The address of name: a dotted IPv4 literal never goes to the resolver.
    // False when name does not resolve to an IPv4 address.
    static bool FindAddress(const char* name, in_addr& address);
    // Connects socket to address:port; false when the connection is refused,
    // times out or is shut down meanwhile.
    static bool Connect(int socket, const in_addr& address, uint16_t port);
};
