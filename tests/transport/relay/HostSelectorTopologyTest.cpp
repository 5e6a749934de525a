// Relay selection over a real routed topology of the test's own network
// namespaces: agent -- r1 -- r2 -- relay, with forwarding routers, so that
// the distances the selector measures are the hop counts that ping with a
// limited time-to-live finds.
#include <gtest/gtest.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/NetworkNamespaces.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "transport/relay/HostSelector.h"
#include "runtime/network/IPAddress.h"

namespace {

using testsupport::NetworkNamespaces;
using testsupport::RunCommand;
using testsupport::RunInNetworkNamespace;
using testsupport::TempDir;

class Topology : public ::testing::Test {
protected:
    void SetUp() override {
        agent = namespaces.Add("agent");
        const std::string r1 = namespaces.Add("r1");
        const std::string r2 = namespaces.Add("r2");
        const std::string relay = namespaces.Add("relay");
        namespaces.Link(agent, "a0", "10.25.1.1/24", r1, "r1a", "10.25.1.254/24");
        namespaces.Link(r1, "r1b", "10.25.2.1/24", r2, "r2a", "10.25.2.254/24");
        namespaces.Link(r2, "r2b", "10.25.3.1/24", relay, "h0", "10.25.3.2/24");
        namespaces.MakeRouter(r1);
        namespaces.MakeRouter(r2);
        namespaces.Run(agent, "ip route add default via 10.25.1.254");
        // r1 knows no default route: what lies beyond the three subnets is
        // unreachable, and r1 says so.
        namespaces.Run(r1, "ip route add 10.25.3.0/24 via 10.25.2.254");
        namespaces.Run(r2, "ip route add default via 10.25.2.1");
        namespaces.Run(relay, "ip route add default via 10.25.3.1");
    }

    // The smallest time-to-live with which ping reaches the address, less
    // one: the routers in between. -1 when no time-to-live up to 8 does.
    int PingHops(const std::string& address) {
        for (int ttl = 1; ttl <= 8; ++ttl) {
            auto result = RunCommand("ip netns exec " + agent + " ping -n -q -c 1 -W 1 -t " + std::to_string(ttl) +
                                     " " + address + " >/dev/null 2>&1");
            if (result.exitCode == 0) return ttl - 1;
        }
        return -1;
    }

    NetworkNamespaces namespaces;
    std::string agent;
};

TEST_F(Topology, MeasuredDistancesAreTheHopCounts) {
    const char* relays[] = {"10.25.1.254", "10.25.2.254", "10.25.3.2"};
    std::vector<HostSelectorEntry> candidates;
    for (const char* address : {"10.25.3.2", "10.25.4.7", "10.25.2.254", "10.25.1.254"}) {
        HostSelectorEntry entry;
        entry.address = TextToIPAddress(address);
        entry.port = 52311;
        entry.priority = 1;
        entry.minimumDistance = 0;
        entry.maximumDistance = 255;
        candidates.push_back(entry);
    }
    TempDir dir;
    const std::string resultFile = dir / "selected";
    int status = RunInNetworkNamespace(agent, [&] {
        std::ofstream out(resultFile);
        MicrosecondWallClock fine;
        ClockOverride clock(fine);
        HostSelector selector(candidates, 6, TimeInterval(200), HostSelectorEntry(), false, DataReceiver::ignore);
        for (;;) {
            try {
                HostSelectorEntry entry = selector.SelectHost();
                out << IPAddressToText(entry.address) << ' ' << unsigned(entry.minimumDistance) << ' '
                    << unsigned(entry.maximumDistance);
                ConstArrayOf<IPAddress> gateways = entry.GatewayAddresses();
                for (const IPAddress* g = gateways.begin; g != gateways.end; ++g) out << ' ' << IPAddressToText(*g);
                out << '\n';
            } catch (const NoMoreHosts&) {
                return 0;
            }
        }
    });
    ASSERT_EQ(status, 0);
    std::istringstream lines(testsupport::ReadWholeFile(resultFile));
    std::vector<std::string> selected;
    for (std::string line; std::getline(lines, line);) selected.push_back(line);

    // Nearest first; the address beyond r1's routes is reported unreachable
    // and never handed out.
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], "10.25.1.254 0 0");
    EXPECT_EQ(selected[1], "10.25.2.254 1 1 10.25.1.254");
    EXPECT_EQ(selected[2], "10.25.3.2 2 2 10.25.1.254 10.25.2.254");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(relays[i]);
        EXPECT_EQ(PingHops(relays[i]), i);
    }
}

}  // namespace
