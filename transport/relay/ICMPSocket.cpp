#include "transport/relay/ICMPSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

namespace UnixPlatform {

namespace {

// The emulated time-out's whole milliseconds, for every socket of the
// process; 0 while the kernel's own time-out serves.
std::atomic<int64_t> gPollMilliseconds{0};

constexpr int64_t cLargestSeconds = 2147483647;
constexpr int64_t cLargestMicroseconds = 999999;

void MakeNonBlocking(int socket) {
    int flags = ThrowSocketError(fcntl(socket, F_GETFL));
    ThrowSocketError(fcntl(socket, F_SETFL, flags | O_NONBLOCK));
}

timeval TimevalOf(TimeInterval timeout) {
    int64_t microseconds = timeout.Microseconds();
    bool negative = microseconds < 0;
    // The magnitude, without overflow for the most negative count.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(microseconds) : static_cast<uint64_t>(microseconds);
    int64_t seconds = static_cast<int64_t>(magnitude / TimeInterval::cMicrosecondsPerSecond);
    int64_t rest = static_cast<int64_t>(magnitude % TimeInterval::cMicrosecondsPerSecond);
    if (seconds > cLargestSeconds) {
        seconds = cLargestSeconds;
        rest = cLargestMicroseconds;
    }
    timeval value{};
    value.tv_sec = static_cast<time_t>(negative ? -seconds : seconds);
    value.tv_usec = static_cast<suseconds_t>(negative ? -rest : rest);
    return value;
}

void SleepOneMillisecond() {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
}

}  // namespace

int OpenICMPSocket() { return ThrowSocketError(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)); }

void CloseICMPSocket(int socket) { ThrowSocketError(close(socket)); }

void Send(int socket, IPAddress address, ConstData data) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = 0;
    to.sin_addr.s_addr = htonl(address);
    ThrowSocketError(sendto(socket, data.Start(), data.Length(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to));
}

void Receive(int socket, Buffer& out) {
    int64_t pollsLeft = gPollMilliseconds.load();
    for (;;) {
        ssize_t got = recv(socket, out.Current(), out.UnusedLength(), 0);
        if (got >= 0) {
            out.Advance(static_cast<uint32_t>(got));
            return;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) throw SocketError(errno);
        if (pollsLeft <= 0) return;
        --pollsLeft;
        SleepOneMillisecond();
    }
}

void SetReceiveTimeout(int socket, TimeInterval timeout) {
    if (timeout.Microseconds() == 0) {
        MakeNonBlocking(socket);
        gPollMilliseconds = 0;
    }
    timeval value = TimevalOf(timeout);
    if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) == 0) return;
    if (errno != ENOPROTOOPT) throw SocketError(errno);
    MakeNonBlocking(socket);
    gPollMilliseconds = static_cast<int64_t>(value.tv_sec) * 1000 + value.tv_usec / 1000;
}

void SetOutgoingTimeToLive(int socket, unsigned char ttl) { SetSockOpt<IPPROTO_IP, IP_TTL>(socket, ttl); }

uint16_t ICMPProcessIdentifier() {
    static const uint16_t identifier = static_cast<uint16_t>(getpid() & 0xFFFF);
    return identifier;
}

}  // namespace UnixPlatform

AutoICMPSocket::~AutoICMPSocket() {
    if (m_socket == -1) return;
    try {
        UnixPlatform::CloseICMPSocket(m_socket);
    } catch (const SocketError&) {
        // Nothing is left to do with a descriptor that did not close.
    }
}
