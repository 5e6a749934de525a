// Relay selection: the order of candidates (priority, weighted chance, the
// previous relay), the probe schedule, and every answer path against a
// Python responder that crafts echo replies and ICMP errors inside a network
// namespace of the test's own.
#include "transport/relay/HostSelector.h"

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/NetworkNamespaces.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "runtime/network/IPAddress.h"

namespace {

using testsupport::BackgroundCommand;
using testsupport::NetworkNamespaces;
using testsupport::RunInNetworkNamespace;
using testsupport::TempDir;


class TraceLines : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Start() override { m_line.clear(); }
    void Receive(ConstData data) override { m_line += MakeString(data); }
    void ReceiveEnd() override {
        lines.push_back(m_line);
        m_line.clear();
    }
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::string> lines;

private:
    std::string m_line;
};

HostSelectorEntry Candidate(const char* address, uint16_t priority, uint16_t weight) {
    HostSelectorEntry entry;
    entry.address = TextToIPAddress(address);
    entry.port = 52311;
    entry.priority = priority;
    entry.weight = weight;
    entry.minimumDistance = 0;
    entry.maximumDistance = 255;
    return entry;
}

// Every candidate in the order handed out, with maximumTTL 1 (no probes).
std::vector<HostSelectorEntry> SelectAllUnprobed(const std::vector<HostSelectorEntry>& candidates,
                                                 const HostSelectorEntry& previous = HostSelectorEntry()) {
    SimulatedClockOverride clock(Instant(1700000000ll * 1000000));
    TraceLines trace;
    HostSelector selector(candidates, 1, TimeInterval(200), previous, true, trace);
    std::vector<HostSelectorEntry> chosen;
    for (;;) {
        try {
            chosen.push_back(selector.SelectHost());
        } catch (const NoMoreHosts&) {
            EXPECT_EQ(std::count_if(trace.lines.begin(), trace.lines.end(),
                                    [](const std::string& l) { return l.starts_with("Pinging"); }),
                      0);
            return chosen;
        }
    }
}

TEST(HostSelector, NextTimeToLiveNeverSkipsTheMarks) {
    struct Row {
        uint32_t maximumTTL;
        uint32_t previousDistance;
        std::vector<uint32_t> expected;
    };
    const Row rows[] = {
        {20, 255, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 19}},
        {20, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 17, 19}},
        {20, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19}},
        {30, 255, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 23, 26, 29}},
        {2, 255, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("M " + std::to_string(row.maximumTTL) + " P " + std::to_string(row.previousDistance));
        std::vector<uint32_t> sequence;
        for (uint32_t t = 1; t < row.maximumTTL; t = HostSelector::NextTimeToLive(t, row.maximumTTL, row.previousDistance))
            sequence.push_back(t);
        EXPECT_EQ(sequence, row.expected);
    }
}

TEST(HostSelector, OneCandidateIsHandedOutOnce) {
    std::vector<HostSelectorEntry> chosen = SelectAllUnprobed({Candidate("10.0.0.1", 1, 0)});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].groupSize, 1u);
    EXPECT_TRUE(SelectAllUnprobed({}).empty());
}

TEST(HostSelector, LowerPriorityValuesComeFirst) {
    std::srand(7);
    for (int draw = 0; draw < 20; ++draw) {
        std::vector<HostSelectorEntry> chosen = SelectAllUnprobed(
            {Candidate("10.0.0.3", 10, 5), Candidate("10.0.0.1", 5, 1), Candidate("10.0.0.2", 5, 1)});
        ASSERT_EQ(chosen.size(), 3u);
        EXPECT_EQ(chosen[0].priority, 5);
        EXPECT_EQ(chosen[1].priority, 5);
        EXPECT_EQ(chosen[2].address, TextToIPAddress("10.0.0.3"));
        EXPECT_EQ(chosen[0].groupSize, 2u);
        EXPECT_EQ(chosen[0].groupWeight, 2u);
        EXPECT_EQ(chosen[2].groupSize, 1u);
    }
}

// Over many passes with a fixed seed, each candidate comes first with
// probability weight / total (chi-square, 3 degrees of freedom, p = 0.001).
TEST(HostSelector, WeightedOrderMatchesTheWeights) {
    std::srand(20261226);
    const uint16_t weights[] = {1, 2, 3, 4};
    const char* addresses[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"};
    std::vector<HostSelectorEntry> candidates;
    for (int i = 0; i < 4; ++i) candidates.push_back(Candidate(addresses[i], 1, weights[i]));
    const int passes = 4000;
    std::map<IPAddress, int> first;
    for (int pass = 0; pass < passes; ++pass) first[SelectAllUnprobed(candidates).front().address]++;
    double chiSquare = 0;
    for (int i = 0; i < 4; ++i) {
        double expected = passes * weights[i] / 10.0;
        double observed = first[TextToIPAddress(addresses[i])];
        chiSquare += (observed - expected) * (observed - expected) / expected;
    }
    EXPECT_LT(chiSquare, 16.27);
}

TEST(HostSelector, WeightlessCandidatesFollowInRandomOrder) {
    std::srand(99);
    std::map<IPAddress, int> second;
    for (int pass = 0; pass < 200; ++pass) {
        std::vector<HostSelectorEntry> chosen = SelectAllUnprobed(
            {Candidate("10.0.0.1", 1, 0), Candidate("10.0.0.2", 1, 0), Candidate("10.0.0.3", 1, 10)});
        ASSERT_EQ(chosen.size(), 3u);
        EXPECT_EQ(chosen[0].address, TextToIPAddress("10.0.0.3"));
        second[chosen[1].address]++;
    }
    EXPECT_GT(second[TextToIPAddress("10.0.0.1")], 60);
    EXPECT_GT(second[TextToIPAddress("10.0.0.2")], 60);
}

TEST(HostSelector, PreviousRelayStaysFirstWhileItsGroupIsUnchanged) {
    std::srand(5);
    std::vector<HostSelectorEntry> candidates{Candidate("10.0.0.1", 1, 50), Candidate("10.0.0.2", 1, 50),
                                              Candidate("10.0.0.3", 1, 1)};
    HostSelectorEntry previous = Candidate("10.0.0.3", 1, 1);
    previous.groupSize = 3;
    previous.groupWeight = 101;
    for (int pass = 0; pass < 50; ++pass) EXPECT_EQ(SelectAllUnprobed(candidates, previous)[0].address, previous.address);

    // One member more: the order is drawn afresh, and the light relay seldom leads.
    candidates.push_back(Candidate("10.0.0.4", 1, 0));
    int leads = 0;
    for (int pass = 0; pass < 200; ++pass) leads += SelectAllUnprobed(candidates, previous)[0].address == previous.address;
    EXPECT_LT(leads, 20);
}

// The selector's findings in a child: one line per candidate handed out,
// "address min-max gateways...", then "--" and the trace lines.
std::string SelectInChild(const std::vector<HostSelectorEntry>& candidates, unsigned char maximumTTL) {
    std::ostringstream out;
    // A microsecond clock in place of the agent's whole-second one, so that
    // an answer window lasts its 30 ms and not up to a second.
    MicrosecondWallClock fine;
    ClockOverride clock(fine);
    TraceLines trace;
    HostSelector selector(candidates, maximumTTL, TimeInterval(0), HostSelectorEntry(), true, trace);
    for (;;) {
        HostSelectorEntry entry;
        try {
            entry = selector.SelectHost();
        } catch (const NoMoreHosts&) {
            break;
        }
        out << IPAddressToText(entry.address) << ' ' << unsigned(entry.minimumDistance) << '-'
            << unsigned(entry.maximumDistance);
        ConstArrayOf<IPAddress> gateways = entry.GatewayAddresses();
        for (const IPAddress* g = gateways.begin; g != gateways.end; ++g) out << ' ' << IPAddressToText(*g);
        out << '\n';
    }
    out << "--\n";
    for (const std::string& line : trace.lines) out << line << '\n';
    return out.str();
}

struct Findings {
    std::vector<std::string> selected;
    TraceLines trace;
};

Findings ReadFindings(const std::string& text) {
    Findings findings;
    std::istringstream lines(text);
    bool inTrace = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "--") {
            inTrace = true;
            continue;
        }
        (inTrace ? findings.trace.lines : findings.selected).push_back(line);
    }
    return findings;
}

TEST(HostSelector, AnswersOfEveryKindAgainstACraftedResponder) {
    NetworkNamespaces namespaces;
    const std::string agent = namespaces.Add("probe");
    // The kernel stays silent: every answer comes from the responder.
    namespaces.Run(agent, "sysctl -q -w net.ipv4.icmp_echo_ignore_all=1");
    BackgroundCommand responder("exec ip netns exec " + agent + " /usr/bin/python3 " ZIV_TEST_SOURCE_DIR
                                "/oracles/icmp_responder.py 127.0.0.2=reply:64 127.0.0.3=reply:60@4 "
                                "127.0.0.4=reply:1@5 127.0.0.5=unreach 127.0.0.6=foreign "
                                "127.0.0.7=replyid:64 127.0.0.8=reply5:64 127.0.0.10=badsum");
    ASSERT_EQ(responder.ReadLine(), "ready");

    std::vector<HostSelectorEntry> candidates;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7",
                                "127.0.0.8", "127.0.0.10"})
        candidates.push_back(Candidate(address, 1, 0));
    TempDir dir;
    const std::string resultFile = dir / "findings";
    int status = RunInNetworkNamespace(agent, [&] {
        std::ofstream(resultFile) << SelectInChild(candidates, 6);
        return 0;
    });
    ASSERT_EQ(status, 0);
    Findings findings = ReadFindings(testsupport::ReadWholeFile(resultFile));

    ASSERT_EQ(findings.selected.size(), 7u) << testsupport::ReadWholeFile(resultFile);
    EXPECT_EQ(findings.selected[0], "127.0.0.2 0-0");
    // The reply to the probe sent with 4 carries 60: 4 - 1 routers, three
    // gateways learned on the way. Probing stops at the first time-to-live
    // that reaches a candidate, so .3 comes before .4, whose reply to the
    // probe sent with 5 carries 1: (5 - 1) / 2 - 1 routers, which also lowers
    // the minimum learned from the time-exceeded answers.
    EXPECT_EQ(findings.selected[1], "127.0.0.3 3-3 127.0.1.1 127.0.1.2 127.0.1.3");
    EXPECT_EQ(findings.selected[2], "127.0.0.4 1-1 127.0.1.1");
    std::vector<std::string> unanswered(findings.selected.begin() + 3, findings.selected.end());
    std::sort(unanswered.begin(), unanswered.end());
    EXPECT_EQ(unanswered, (std::vector<std::string>{"127.0.0.10 0-255", "127.0.0.6 0-255", "127.0.0.7 0-255",
                                                    "127.0.0.8 0-255"}));

    const TraceLines& trace = findings.trace;
    EXPECT_TRUE(trace.Has("Pinging 127.0.0.2 at TTL 1"));
    EXPECT_TRUE(trace.Has("Received echo reply from 127.0.0.2 at distance 0"));
    EXPECT_TRUE(trace.Has("Received time exceeded for 127.0.0.3 at distance 3 from gateway 127.0.1.3"));
    EXPECT_TRUE(trace.Has("Received echo reply from 127.0.0.3 at distance 3"));
    EXPECT_TRUE(trace.Has("Received echo reply from 127.0.0.4 at distance 1"));
    EXPECT_TRUE(trace.Has("Received host unreachable for 127.0.0.5"));
    EXPECT_TRUE(trace.Has("Received a packet we don't understand."));
    EXPECT_TRUE(trace.Has("Selecting 127.0.0.2:52311 at 0-0"));
    EXPECT_TRUE(trace.Has("Pinging 127.0.0.6 at TTL 5"));
    // Errors about other traffic name the address but exclude nothing.
    EXPECT_FALSE(trace.Has("Received host unreachable for 127.0.0.6"));
    EXPECT_FALSE(trace.Has("Pinging 127.0.0.2 at TTL 6"));
}

}  // namespace

namespace {

// A clock of whole seconds, as the agent's is: it shows second 100 for its
// first calls and 101 afterwards.
int gClockCalls = 0;
constexpr int cCallsBeforeTheSecondChanges = 6;
class SecondClock final : public Clock {
public:
    Instant Now() const override {
        ++gClockCalls;
        return Instant() + TimeInterval::Seconds(gClockCalls <= cCallsBeforeTheSecondChanges ? 100 : 101);
    }
    TimeMark Elapsed() const override { return Clock::System().Elapsed(); }
    void SleepMilliseconds(uint32_t milliseconds) const override { Clock::System().SleepMilliseconds(milliseconds); }
};

// With the whole-second clock a 30 ms answer window ends only when the
// second changes: a silent candidate keeps the selector reading (one 30 ms
// receive after another) until then, not just for 30 ms.
TEST(HostSelector, ASilentRepetitionLastsUntilTheSecondChanges) {
    NetworkNamespaces namespaces;
    const std::string agent = namespaces.Add("silent");
    namespaces.Run(agent, "sysctl -q -w net.ipv4.icmp_echo_ignore_all=1");
    int status = RunInNetworkNamespace(agent, [] {
        gClockCalls = 0;
        SecondClock seconds;
        ClockOverride clock(seconds);
        TraceLines trace;
        HostSelector selector({Candidate("127.0.0.2", 1, 0)}, 2, TimeInterval(0), HostSelectorEntry(), true, trace);
        auto start = std::chrono::steady_clock::now();
        HostSelectorEntry entry = selector.SelectHost();
        auto waited = std::chrono::steady_clock::now() - start;
        if (entry.maximumDistance != 255 || !trace.Has("Pinging 127.0.0.2 at TTL 1")) return 1;
        // The stir, the deadline, then one reading after each receive until
        // the clock moved on.
        if (gClockCalls != cCallsBeforeTheSecondChanges + 1) return 2;
        // Four receives of 30 ms each at least.
        if (waited < std::chrono::milliseconds(4 * 30)) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
