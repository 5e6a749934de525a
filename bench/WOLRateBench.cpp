// Wake-on-LAN forwarding's magic-packet rate on the wire: an agent's
// listener, configured for 1, 5, 10 or 100 packets per second, is given
// enough pending addresses by forward requests from its relay, and then
// stepped as the I/O manager steps it (one GetPendingMessage, one cycle
// sleep) on the real clock. Its broadcasts leave through one end of a veth
// pair and are captured raw on the other end by Python (the tests'
// wol_capture.py, an AF_PACKET socket), with a time stamp each. The rate is
// the packets after the first burst (which spends the whole second's budget
// at once) over the time from that burst to the last packet; reported with
// its ratio to the setting (goal: within 10 %).
//
// The program first moves into a network namespace of its own (unshare),
// where it makes the veth pair: both vanish with the process, whatever way
// it ends. Needs root, iproute2 and Python.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/commands/ITListener.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"

namespace {

constexpr uint16_t cPort = 6620;
constexpr uint32_t cAgentAddress = 0x0A3C0001;   // 10.60.0.1
constexpr uint32_t cRelayAddress = 0x0A3C00FE;   // 10.60.0.254
constexpr uint32_t cSubnetAddress = 0x0A3C0000;  // 10.60.0.0/20: room for 1023 addresses
constexpr uint32_t cSubnetPrefix = 20;
// A first burst of this long or less is one step's work.
constexpr double cFirstBurstSeconds = 0.05;

// Into a namespace of the process's own with the veth pair va (agent and
// relay addresses) and vb (no address: the capture's end), once.
bool EnterNamespaceWithVeth() {
    static const bool ready = [] {
        if (unshare(CLONE_NEWNET) != 0) return false;
        return std::system("set -e; ip link set lo up; ip link add va type veth peer name vb;"
                           " ip addr add 10.60.0.1/20 dev va; ip addr add 10.60.0.254/20 dev va;"
                           " ip link set va up; ip link set vb up") == 0;
    }();
    return ready;
}

std::string U32(uint32_t value) {
    const uint32_t big = htonl(value);
    return std::string(reinterpret_cast<const char*>(&big), 4);
}

// One forward request (146 bytes): id, 20 slots, the subnet and its
// prefix, the MAC count and the twenty 6-byte slots.
std::string ForwardRequest(uint32_t id, uint32_t firstMac, uint32_t count) {
    std::string datagram = "ZIV12" + U32(id) + U32(20) + U32(cSubnetAddress) + std::string(1, char(cSubnetPrefix)) +
                           U32(count);
    for (uint32_t slot = 0; slot < 20; ++slot) {
        const uint32_t mac = slot < count ? firstMac + slot : 0;
        datagram += std::string("\x02\x00", 2) + U32(mac);
    }
    return datagram + "DONE";
}

// Sends forward requests from the relay's address for count addresses.
bool QueueAddresses(uint32_t count, uint32_t& nextId, uint32_t& nextMac) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(cRelayAddress);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(cPort);
    to.sin_addr.s_addr = htonl(cAgentAddress);
    bool sent = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
    for (uint32_t done = 0; sent && done < count; done += 20) {
        const uint32_t batch = std::min<uint32_t>(20, count - done);
        const std::string datagram = ForwardRequest(nextId++, nextMac, batch);
        nextMac += batch;
        sent = sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(datagram.size());
    }
    close(fd);
    return sent;
}

// The raw capture on vb; its time stamps, one per magic packet. A thread
// of its own reads the capture's lines as they come: a full pipe would
// stall the capture and its socket would drop packets.
class Capture {
public:
    explicit Capture(double idleSeconds) {
        const std::string command = "python3 " ZIV_SOURCE_DIR "/tests/agent/commands/wol_capture.py vb " +
                                    std::to_string(cPort) + " 100000 " + std::to_string(idleSeconds);
        m_pipe = popen(command.c_str(), "r");
        char line[64] = {};
        m_ready = m_pipe && fgets(line, sizeof line, m_pipe) && std::string(line) == "ready\n";
        if (m_ready) m_reader = std::thread([this] { Read(); });
    }
    ~Capture() {
        if (m_reader.joinable()) m_reader.join();
        if (m_pipe) pclose(m_pipe);
    }
    bool Ready() const { return m_ready; }
    // Waits for the capture's end (it stops after its idle time).
    std::vector<double> Times() {
        if (m_reader.joinable()) m_reader.join();
        return m_times;
    }

private:
    void Read() {
        char line[1024];
        while (fgets(line, sizeof line, m_pipe)) {
            std::istringstream fields(line);
            std::string source, destination, port;
            double time = 0;
            fields >> source >> destination >> port >> time;
            m_times.push_back(time);
        }
    }

    FILE* m_pipe = nullptr;
    bool m_ready = false;
    std::vector<double> m_times;
    std::thread m_reader;
};

// Range: packets per second, then the seconds measured after the first burst.
void BM_MagicPacketRate(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto seconds = static_cast<uint32_t>(state.range(1));
    if (!EnterNamespaceWithVeth()) return state.SkipWithError("no network namespace with a veth pair");
    uint32_t nextId = 1;
    uint32_t nextMac = 1;
    for (auto _ : state) {
        UIDataQueue queue;
        IOMan manager(queue, queue, queue, IOManSettings{});
        ITListener listener(manager);
        ClientWOLForwardingParameters parameters;
        parameters.forwardingEnabled = true;
        parameters.adapterAddress = cAgentAddress;
        parameters.subnetAddress = cSubnetAddress;
        parameters.subnetMask = ~((1u << (32 - cSubnetPrefix)) - 1);
        parameters.packetsPerSecond = rate;
        parameters.relayAddress = cRelayAddress;
        if (!listener.ListenTo(cPort, parameters)) return state.SkipWithError("the listener cannot listen");
        Capture capture(2.5);
        if (!capture.Ready()) return state.SkipWithError("no capture");
        // The first burst's budget, the measured seconds' worth and a spare
        // second, so the table never runs dry inside the window.
        if (!QueueAddresses(rate * (seconds + 2), nextId, nextMac)) return state.SkipWithError("no forward requests");

        // The I/O manager's cycle: the listener's step, then the cycle sleep.
        std::deque<std::unique_ptr<UIData>> records;
        const Instant end = Instant::Now() + TimeInterval::Seconds(seconds) + TimeInterval::Milliseconds(500);
        while (Instant::Now() < end) {
            listener.GetPendingMessage();
            queue.ReadMessages(records);
            records.clear();
            MilliSecondSleep(IOMan::cCycleSleepMsec);
        }
        listener.Shutdown();

        const std::vector<double> times = capture.Times();
        if (times.size() < 2) return state.SkipWithError("too few packets captured");
        size_t firstAfterBurst = 0;
        while (firstAfterBurst < times.size() && times[firstAfterBurst] - times[0] <= cFirstBurstSeconds)
            ++firstAfterBurst;
        const double span = times.back() - times[0];
        const double after = static_cast<double>(times.size() - firstAfterBurst);
        const double measured = span > 0 ? after / span : 0;
        state.SetIterationTime(span);
        state.counters["setting_pps"] = rate;
        state.counters["first_burst"] = static_cast<double>(firstAfterBurst);
        state.counters["packets_after"] = after;
        state.counters["measured_pps"] = measured;
        state.counters["ratio"] = measured / rate;
    }
}

}  // namespace

BENCHMARK(BM_MagicPacketRate)
    ->Args({1, 12})
    ->Args({5, 6})
    ->Args({10, 5})
    ->Args({100, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
