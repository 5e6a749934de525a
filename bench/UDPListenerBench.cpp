// Datagrams taken per second by the UDP command listener's step under a
// flood of mixed forms (commands, mostly repeats, forward requests from a
// stranger, other agents' magic packets, junk), against a plain recvfrom
// loop into a 512-byte buffer draining the same datagrams from the same
// kind of socket. Each round sends 64 datagrams (the step's limit) with the
// clock paused, then times one drain. The program first moves into a
// network namespace of its own. Needs root.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "agent/commands/ITListener.h"
#include "bench/BenchClock.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"

namespace {

// Two benchmarks drain the same 64 datagrams from UDP port 6603. Each first enters the shared
// network namespace, opens its receiver, builds the flood once and then resends it unchanged
// through a connected Sender while the clock is paused, so only the drain is timed. One drain is a
// single GetPendingMessage call on the listener, under a frozen clock and with the queue's
// messages read out between rounds; the other calls recvfrom until the socket has nothing left.
constexpr uint16_t cPort = 6603;
constexpr int cRound = 64;

// The static runs the lambda once, so both benchmarks share one namespace and a failure is
// remembered too. It must come before any socket is made, because a socket stays in the namespace
// it was created in. A new namespace starts with its loopback interface down, hence the ip
// command.
bool EnterNamespace() {
    static const bool entered = [] {
        if (unshare(CLONE_NEWNET) != 0) return false;
        return std::system("ip link set lo up") == 0;
    }();
    return entered;
}

std::string U32(uint32_t value) {
    uint32_t big = htonl(value);
    return std::string(reinterpret_cast<const char*>(&big), 4);
}

// The round's datagrams: every eighth a new command, the rest a mix.
std::vector<std::string> Flood() {
    std::vector<std::string> datagrams;
    // The explicit length 6 is needed: the first byte is zero, and without a length the string
    // would end there, empty.
    std::string mac("\x00\x1a\x2b\x3c\x4d\x5e", 6);
    for (int i = 0; i < cRound; ++i) {
        switch (i % 8) {
            // Here i is a multiple of 8, so the numbers run 1000, 1008, up to 1056; the next two
            // cases send 1000 again.
            case 0: datagrams.push_back("ZIV10" + U32(1000 + i) + U32(4) + U32(7) + "DONE"); break;
            case 1:
            case 2: datagrams.push_back("ZIV10" + U32(1000) + U32(4) + U32(7) + "DONE"); break;
            case 3: datagrams.push_back("ZIV11" + U32(1000) + U32(30) + U32(1) + U32(2) + "DONE"); break;
            case 4: {
                std::string packet = "ZIVWol" + std::string(6, '\xff');
                // Six 0xFF bytes and 16 copies of the address make 102 bytes, 112 with the prefix
                // and "DONE".
                for (int k = 0; k < 16; ++k) packet += mac;
                datagrams.push_back(packet + "DONE");
                break;
            }
            case 5: datagrams.push_back("ZIV12" + std::string(137, '\1') + "DONE"); break;
            case 6: datagrams.push_back(std::string(300, 'x')); break;
            default: datagrams.push_back("ZIV10short"); break;
        }
    }
    return datagrams;
}

class Sender {
public:
    Sender() : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(cPort);
        to.sin_addr.s_addr = htonl(0x7F000002);
        connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ~Sender() { close(m_fd); }
    void Send(const std::vector<std::string>& datagrams) {
        for (const auto& datagram : datagrams) send(m_fd, datagram.data(), datagram.size(), 0);
    }

private:
    int m_fd;
};

Instant FixedClock() { return Instant(1700000000LL * 1000000); }

void BM_ListenerStep(benchmark::State& state) {
    if (!EnterNamespace()) return state.SkipWithError("no network namespace");
    UIDataQueue queue;
    IOMan manager(queue, queue, queue, IOManSettings{});
    BenchClock fixed;
    fixed.now = &FixedClock;
    ClockOverride clock(fixed);
    ITListener listener(manager);
    ClientWOLForwardingParameters parameters;
    parameters.forwardingEnabled = true;
    parameters.adapterAddress = 0x7F000001;
    parameters.subnetAddress = 0x7F000000;
    // The mask puts the sender's target inside the subnet: 0x7F000002 & 0xFF000000 is 0x7F000000.
    parameters.subnetMask = 0xFF000000;
    parameters.packetsPerSecond = 10;
    parameters.relayAddress = 0x7F000001;
    if (!listener.ListenTo(cPort, parameters)) return state.SkipWithError("no socket");
    Sender sender;
    std::vector<std::string> flood = Flood();
    std::deque<std::unique_ptr<UIData>> records;
    for (auto _ : state) {
        state.PauseTiming();
        // Reading out and destroying the last round's records happens while the clock is stopped,
        // so their cost is not charged to the step.
        queue.ReadMessages(records);
        records.clear();
        sender.Send(flood);
        state.ResumeTiming();
        listener.GetPendingMessage();
    }
    state.SetItemsProcessed(state.iterations() * cRound);
}

void BM_PlainRecvfrom(benchmark::State& state) {
    if (!EnterNamespace()) return state.SkipWithError("no network namespace");
    // Non-blocking, so that recvfrom fails once the socket is empty and ends the drain; a blocking
    // socket would wait there forever.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(cPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return state.SkipWithError("no socket");
    }
    Sender sender;
    std::vector<std::string> flood = Flood();
    char buffer[512];
    for (auto _ : state) {
        state.PauseTiming();
        sender.Send(flood);
        state.ResumeTiming();
        for (;;) {
            sockaddr_in from{};
            // recvfrom overwrites the length, so it is set afresh for every call.
            socklen_t fromLength = sizeof from;
            ssize_t length = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length < 0) break;
            benchmark::DoNotOptimize(buffer[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * cRound);
    // The library may call this function several times to settle the iteration count, and the next
    // bind to the port would fail if this socket stayed open.
    close(fd);
}

}  // namespace

BENCHMARK(BM_ListenerStep);
BENCHMARK(BM_PlainRecvfrom);
