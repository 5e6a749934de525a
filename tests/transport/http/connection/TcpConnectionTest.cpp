// The one TCP connection path of the HTTP clients: time-outs on the socket,
// literal addresses kept from the resolver, connects to a loopback peer, and
// the socket closed through the file layer's seam.
#include "transport/http/connection/TcpConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/FileSystemCalls.h"
#include "transport/http/connection/HostLookup.h"

namespace {

// The socket's time-out for sends or receives, in microseconds.
int64_t TimeoutMicroseconds(int socket, int option) {
    timeval timeout{};
    socklen_t length = sizeof timeout;
    EXPECT_EQ(getsockopt(socket, SOL_SOCKET, option, &timeout, &length), 0);
    return int64_t{timeout.tv_sec} * 1000000 + timeout.tv_usec;
}

// The kernel keeps time-outs in clock ticks and rounds up to the next one,
// so a time-out may come out up to a tick (at most 10 ms) longer.
constexpr int64_t cLongestTick = 10000;

TEST(TcpConnection, SocketsTimeOutAfterTheGivenMilliseconds) {
    const struct {
        int64_t milliseconds;
        int64_t microseconds;
    } rows[] = {{1500, 1500000}, {999, 999000}, {60000, 60000000}, {0, 0}, {-5, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.milliseconds);
        const FileDescriptor socket = TcpConnection::OpenSocket(row.milliseconds);
        ASSERT_TRUE(socket.IsOpen());
        for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
            const int64_t timeout = TimeoutMicroseconds(socket.Get(), option);
            EXPECT_GE(timeout, row.microseconds);
            EXPECT_LE(timeout, row.microseconds == 0 ? 0 : row.microseconds + cLongestTick);
        }
    }
}

std::vector<int> gClosed;

int RecordingClose(int fd) {
    gClosed.push_back(fd);
    return FileSystemCalls::Real().Close(fd);
}

TEST(TcpConnection, TheSocketIsClosedThroughTheFileLayersSeam) {
    FileSystemCallsOverride calls;
    calls.Calls().Close = &RecordingClose;
    gClosed.clear();
    int number = -1;
    {
        const FileDescriptor socket = TcpConnection::OpenSocket(1000);
        ASSERT_TRUE(socket.IsOpen());
        number = socket.Get();
    }
    EXPECT_EQ(gClosed, std::vector<int>{number});
}

std::vector<std::string> gLookedUp;

bool RecordingLookup(const char* name, in_addr& address) {
    gLookedUp.push_back(name);
    address.s_addr = htonl(0x0A000001);  // 10.0.0.1
    return true;
}

bool FailingLookup(const char* name, in_addr&) {
    gLookedUp.push_back(name);
    return false;
}

TEST(TcpConnection, LiteralAddressesNeverGoToTheResolver) {
    HostLookupOverride lookup(&RecordingLookup);
    gLookedUp.clear();
    in_addr address{};
    ASSERT_TRUE(TcpConnection::FindAddress("127.0.0.15", address));
    EXPECT_EQ(ntohl(address.s_addr), 0x7F00000Fu);
    EXPECT_TRUE(gLookedUp.empty());

    ASSERT_TRUE(TcpConnection::FindAddress("relay.example", address));
    EXPECT_EQ(ntohl(address.s_addr), 0x0A000001u);
    EXPECT_EQ(gLookedUp, std::vector<std::string>{"relay.example"});
}

TEST(TcpConnection, ANameTheResolverDoesNotKnowHasNoAddress) {
    HostLookupOverride lookup(&FailingLookup);
    gLookedUp.clear();
    in_addr address{};
    EXPECT_FALSE(TcpConnection::FindAddress("127.0.0.1.example", address));
    EXPECT_EQ(gLookedUp, std::vector<std::string>{"127.0.0.1.example"});
}

// A loopback socket bound to a free port; listening or not.
struct LoopbackPort {
    explicit LoopbackPort(bool listening) : socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(socket.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        socklen_t length = sizeof local;
        EXPECT_EQ(getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&local), &length), 0);
        port = ntohs(local.sin_port);
        if (listening) {
            EXPECT_EQ(listen(socket.Get(), 1), 0);
        }
    }
    FileDescriptor socket;
    uint16_t port = 0;
};

TEST(TcpConnection, ConnectsToAListeningPeerAndNotToAClosedPort) {
    in_addr loopback{};
    ASSERT_TRUE(TcpConnection::FindAddress("127.0.0.1", loopback));

    LoopbackPort listening(true);
    const FileDescriptor client = TcpConnection::OpenSocket(5000);
    EXPECT_TRUE(TcpConnection::Connect(client.Get(), loopback, listening.port));

    // Bound but not listening: the connection is refused.
    LoopbackPort closed(false);
    const FileDescriptor refused = TcpConnection::OpenSocket(5000);
    EXPECT_FALSE(TcpConnection::Connect(refused.Get(), loopback, closed.port));
}

}  // namespace
