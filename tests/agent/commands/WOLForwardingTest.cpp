// Wake-on-LAN forwarding between two agents in two network namespaces joined
// by a veth pair, with the relay's address on the first: the forward request
// from the relay, the magic packets on the wire (captured raw on the veth by
// Python and compared byte for byte with the standard pattern), their
// broadcast address and port, and the higher agent holding back after the
// lower one sent the same address.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent/commands/ITListener.h"
#include "agent/commands/NetworkNamespace.h"
#include "support/SimulatedClock.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UILogData.h"

namespace {

using listenertest::EnterNamespace;
using listenertest::SendDatagrams;
using listenertest::VethPair;

constexpr uint16_t cPort = 6611;
const std::string cPortText = std::to_string(cPort);

// The process's clock in each child; it moves only when a test moves it.
SimulatedClock gClock{Instant(1700000000LL * 1000000)};
void Advance(int64_t milliseconds) { gClock.Advance(TimeInterval::Milliseconds(milliseconds)); }

ClientWOLForwardingParameters Agent(uint32_t own, const std::string& password) {
    ClientWOLForwardingParameters parameters;
    parameters.forwardingEnabled = true;
    parameters.debugLogging = true;
    parameters.adapterAddress = own;
    parameters.subnetAddress = 0x0A320000;
    parameters.subnetMask = 0xFFFFFF00;
    parameters.packetsPerSecond = 10;
    parameters.relayAddress = 0x0A3200FE;
    for (size_t i = 0; i < password.size() && i < 8; ++i) parameters.subnetPassword[i] = password[i];
    return parameters;
}

// The forwarding lines an agent logged, without their times.
std::string ForwardingLines(UIDataQueue& queue, const char* agent) {
    std::deque<std::unique_ptr<UIData>> records;
    queue.ReadMessages(records);
    std::string text;
    for (const auto& record : records) {
        const auto* log = dynamic_cast<const UILogData*>(record.get());
        if (log && log->debug) text += std::string(agent) + " " + log->text.substr(log->text.find(": ") + 2) + "\n";
    }
    return text;
}

// The raw capture on vb, started before the agents send.
class Capture {
public:
    Capture(const std::string& inNamespace, int count) {
        std::string command = "ip netns exec " + inNamespace + " " + testsupport::ShellQuote(ZIV_PYTHON) + " " +
                              testsupport::ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) +
                                                      "/agent/commands/wol_capture.py") +
                              " vb " + cPortText + " " + std::to_string(count) + " 5";
        m_pipe = popen(command.c_str(), "r");
        char line[64] = {};
        m_ready = m_pipe && fgets(line, sizeof line, m_pipe) && std::string(line) == "ready\n";
    }
    ~Capture() {
        if (m_pipe) pclose(m_pipe);
    }
    bool Ready() const { return m_ready; }
    // "SOURCE DESTINATION PORT PAYLOADHEX" per packet (the time left out).
    std::string Packets() {
        std::string text;
        char line[1024];
        while (fgets(line, sizeof line, m_pipe)) {
            std::istringstream fields(line);
            std::string source, destination, port, time, payload;
            fields >> source >> destination >> port >> time >> payload;
            text += source + " " + destination + " " + port + " " + payload + "\n";
        }
        return text;
    }

private:
    FILE* m_pipe = nullptr;
    bool m_ready = false;
};

// The standard pattern built here from its description, as hex.
std::string MagicPacketHex(const std::string& macHex, const std::string& password) {
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string text;
        for (unsigned char c : bytes) text += std::string{digits[c >> 4], digits[c & 15]};
        return text;
    };
    std::string text = hex("ZIVWol") + "ffffffffffff";
    for (int i = 0; i < 16; ++i) text += macHex;
    return text + hex(password) + hex("DONE");
}

struct ChildResult {
    int exitCode = -1;
    std::string text;
};

ChildResult InChild(const std::function<std::string()>& body) {
    testsupport::TempDir dir;
    std::string out = dir / "result";
    ChildResult result;
    result.exitCode = testsupport::RunInChild([&] {
        testsupport::WriteWholeFile(out, body());
        return 0;
    });
    if (testsupport::PathExists(out)) result.text = testsupport::ReadWholeFile(out);
    return result;
}

TEST(WOLForwardingTest, MagicPacketsGoToTheSubnetBroadcastAddress) {
    VethPair pair({"10.50.0.1/24", "10.50.0.254/24"}, {"10.50.0.2/24"});
    ASSERT_TRUE(pair.Ready());
    for (std::string password : {"", "pw123456"}) {
        SCOPED_TRACE(password);
        ChildResult result = InChild([&] {
            UIDataQueue queueA, queueB;
            IOMan managerA(queueA, queueA, queueA, IOManSettings{});
            IOMan managerB(queueB, queueB, queueB, IOManSettings{});
            ClockOverride clock(gClock);
            ITListener agentA(managerA), agentB(managerB);
            if (!EnterNamespace(pair.A()) || !agentA.ListenTo(cPort, Agent(0x0A320001, password)))
                return std::string("no agent A\n");
            if (!EnterNamespace(pair.B()) || !agentB.ListenTo(cPort, Agent(0x0A320002, password)))
                return std::string("no agent B\n");
            Capture capture(pair.B(), 2);
            if (!capture.Ready()) return std::string("no capture\n");
            // Only the relay's request counts; another address's is dropped.
            SendDatagrams(cPortText + " --from 10.50.0.1 --to 10.50.0.1 ziv12:8:20:10.50.0.0:24:0000000000bb", pair.A());
            SendDatagrams(cPortText + " --from 10.50.0.254 --to 10.50.0.1 ziv12:7:20:10.50.0.0:24:001a2b3c4d5e,0000000000aa",
                          pair.A());
            EnterNamespace(pair.A());
            agentA.GetPendingMessage();
            Advance(101);
            agentA.GetPendingMessage();
            EnterNamespace(pair.B());
            agentB.GetPendingMessage();
            std::string packets = capture.Packets();
            return packets + ForwardingLines(queueA, "A") + ForwardingLines(queueB, "B");
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.text,
                  "10.50.0.1 10.50.0.255 " + cPortText + " " + MagicPacketHex("001a2b3c4d5e", password) + "\n" +
                      "10.50.0.1 10.50.0.255 " + cPortText + " " + MagicPacketHex("0000000000aa", password) + "\n" +
                      "A Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.\n"
                      "A Recv wolf packet(add) 00-00-00-00-00-aa, pending.\n"
                      "A Send magic packet 00-1a-2b-3c-4d-5e, sent.\n"
                      "A Recv magic packet(ignore self).\n"
                      "A Send magic packet 00-00-00-00-00-aa, sent.\n"
                      "A Recv magic packet(ignore self).\n"
                      "B Recv magic packet(add not pending)\n"
                      "B Recv magic packet(add not pending)\n");
    }
}

TEST(WOLForwardingTest, HigherAgentHoldsBackAfterTheLowerOneSentTheSameAddress) {
    VethPair pair({"10.50.0.1/24", "10.50.0.254/24"}, {"10.50.0.2/24"});
    ASSERT_TRUE(pair.Ready());
    ChildResult result = InChild([&] {
        UIDataQueue queueA, queueB;
        IOMan managerA(queueA, queueA, queueA, IOManSettings{});
        IOMan managerB(queueB, queueB, queueB, IOManSettings{});
        ClockOverride clock(gClock);
        ITListener agentA(managerA), agentB(managerB);
        if (!EnterNamespace(pair.A()) || !agentA.ListenTo(cPort, Agent(0x0A320001, "")))
            return std::string("no agent A\n");
        if (!EnterNamespace(pair.B()) || !agentB.ListenTo(cPort, Agent(0x0A320002, "")))
            return std::string("no agent B\n");
        Capture capture(pair.B(), 3);
        if (!capture.Ready()) return std::string("no capture\n");
        std::string request = " ziv12:1:20:10.50.0.0:24:001a2b3c4d5e";
        SendDatagrams(cPortText + " --from 10.50.0.254 --to 10.50.0.1" + request, pair.A());
        SendDatagrams(cPortText + " --from 10.50.0.254 --to 10.50.0.2" + request, pair.A());
        EnterNamespace(pair.A());
        agentA.GetPendingMessage();
        EnterNamespace(pair.B());
        agentB.GetPendingMessage();
        // A does not hear B send; both send the address.
        agentA.Shutdown();
        Advance(150);
        agentB.GetPendingMessage();
        EnterNamespace(pair.A());
        agentA.ListenTo(cPort, Agent(0x0A320001, ""));
        agentA.GetPendingMessage();
        EnterNamespace(pair.B());
        Advance(150);
        agentB.GetPendingMessage();
        // B holds back for 60 s after the last activity, here a new request.
        SendDatagrams(cPortText + " --from 10.50.0.254 --to 10.50.0.2 ziv12:2:20:10.50.0.0:24:0000000000cc", pair.A());
        Advance(1000);
        agentB.GetPendingMessage();
        Advance(59000);
        agentB.GetPendingMessage();
        Advance(1001);
        agentB.GetPendingMessage();
        return capture.Packets() + ForwardingLines(queueA, "A") + ForwardingLines(queueB, "B");
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.text, "10.50.0.2 10.50.0.255 " + cPortText + " " + MagicPacketHex("001a2b3c4d5e", "") + "\n" +
                               "10.50.0.1 10.50.0.255 " + cPortText + " " + MagicPacketHex("001a2b3c4d5e", "") + "\n" +
                               "10.50.0.2 10.50.0.255 " + cPortText + " " + MagicPacketHex("0000000000cc", "") + "\n" +
                               "A Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.\n"
                               "A Send magic packet 00-1a-2b-3c-4d-5e, sent.\n"
                               "A Recv magic packet(ignore self).\n"
                               "B Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.\n"
                               "B Send magic packet 00-1a-2b-3c-4d-5e, sent.\n"
                               "B Recv magic packet(ignore self).\n"
                               "B Recv magic packet(from lower IP so delay)\n"
                               "B Recv wolf packet(add) 00-00-00-00-00-cc, pending.\n"
                               "B Send magic packet 00-00-00-00-00-cc, sent.\n"
                               "B Recv magic packet(ignore self).\n");
}

}  // namespace
