// Relay lists as DNS replies, against dnspython: what we write it reads as
// the expected SRV, A and "TavrelTTL=" TXT records, what it writes (with
// name compression) we read into the same host entries.
#include "transport/relay/ServiceReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/OracleText.h"
#include "support/TestSupport.h"
#include "runtime/ThrownBy.h"
#include "transport/relay/DNSMessageHeader.h"

namespace {

using testexception::ThrownBy;
using testsupport::Hex;
using testsupport::Unhex;

const char* const cService = "_ziv._tcp.relays.example.com";
const char* const cDomain = "addr.example.com";
const Instant cNow(1700000000ll * 1000000);

class NeverInterrupts : public Interruptor {
public:
    void Check() const override { ++checks; }
    mutable int checks = 0;
};

class AlwaysInterrupts : public Interruptor {
public:
    void Check() const override { throw StopInterruption(); }
};

std::map<std::string, std::vector<IPAddress>>& FakeHosts() {
    static std::map<std::string, std::vector<IPAddress>> hosts;
    return hosts;
}
std::vector<IPAddress> FakeResolve(ConstCString name) {
    auto found = FakeHosts().find(name.Text());
    return found == FakeHosts().end() ? std::vector<IPAddress>{} : found->second;
}
Instant FakeNow() { return cNow + TimeInterval::Seconds(10); }
const HostNameResolver cFakeResolver{FakeResolve, FakeNow};

std::string Oracle(const std::string& request) {
    auto result = testsupport::RunPython("oracles/dns_reply.py", {}, request + "\n");
    EXPECT_EQ(result.exitCode, 0);
    std::string line = result.output;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// The oracle's parse with the records in sorted order: dnspython gathers
// records of one owner and type into one set, which changes their order.
std::string SortedParse(const std::string& reply) {
    std::string line = Oracle("parse " + Hex(reply));
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t bar = line.find(" | ", start);
        parts.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 3;
    }
    std::sort(parts.begin() + 1, parts.end());
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " | ") + part;
    return joined;
}

std::string SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    std::sort(lines.begin(), lines.end());
    std::string joined;
    for (const std::string& line : lines) joined += line;
    return joined;
}

std::string WriteReply(const std::vector<ServiceURL>& urls, IPPort defaultPort = 52311) {
    static byte area[32768];
    Buffer out(Data(area, sizeof area));
    MakeDNSReplyFromServiceURLs(out, cService, urls, defaultPort, cDomain);
    return MakeString(out.Used());
}

std::vector<HostSelectorEntry> Read(const std::string& reply, const char* service = cService) {
    NeverInterrupts interruptor;
    return MakeHostListFromServiceReply(service, cDomain, reply, cNow, interruptor, cFakeResolver);
}

// "name address:port priority/weight ttl-limit expiry-seconds" per entry.
std::string Describe(const std::vector<HostSelectorEntry>& entries) {
    std::string text;
    for (const HostSelectorEntry& e : entries) {
        text += (e.name.empty() ? "-" : e.name) + " " + IPAddressToText(e.address) + ":" + std::to_string(e.port) +
                " " + std::to_string(e.priority) + "/" + std::to_string(e.weight) + " " +
                std::to_string(e.ttlLimit) + " " + std::to_string((e.expiry - cNow).WholeSeconds()) + " " +
                std::to_string(e.minimumDistance) + "-" + std::to_string(e.maximumDistance) + "\n";
    }
    return text;
}

TEST(ServiceReply, AnEmptyListIsABareResponseHeader) {
    EXPECT_EQ(Hex(WriteReply({})), "000080000000000000000000");
    EXPECT_EQ(Oracle("parse " + Hex(WriteReply({}))), "8000 0 0 0 0");
    EXPECT_EQ(Describe(Read(WriteReply({}))), "");
}

TEST(ServiceReply, WrittenListReadsInDnspython) {
    const std::vector<ServiceURL> urls{
        {"http://10.1.2.3:8080/", 1, 0, "", 7},
        {"http://10.1.2.3/", 2, 5, "second", 0},
        {"http://relay.example.net:52311/", 3, 9, "", 255},
        {"https://Other.Example.net/path", 4, 0, "", 12},
    };
    const std::string reply = WriteReply(urls, 80);
    EXPECT_EQ(SortedParse(reply),
              "8000 0 4 0 4"
              " | A 10_1_2_3.addr.example.com. 0 10.1.2.3"
              " | SRV _ziv._tcp.relays.example.com. 0 1 0 8080 10_1_2_3.addr.example.com."
              " | SRV _ziv._tcp.relays.example.com. 0 3 9 52311 relay.example.net."
              " | SRV _ziv._tcp.relays.example.com. 0 4 0 80 Other.Example.net."
              " | SRV second._ziv._tcp.relays.example.com. 0 2 5 80 10_1_2_3.addr.example.com."
              " | TXT 10_1_2_3.addr.example.com. 0 0b54617672656c54544c3d00"
              " | TXT 10_1_2_3.addr.example.com. 0 0b54617672656c54544c3d07"
              " | TXT Other.Example.net. 0 0b54617672656c54544c3d0c");
    // Two URLs of one numeric host: two SRV records, one A record.
    EXPECT_EQ(SortedParse(WriteReply({{"http://10.1.2.3/", 1, 0, "", 255}, {"http://10.1.2.3:81/", 1, 0, "", 255}})),
              "8000 0 2 0 1"
              " | A 10_1_2_3.addr.example.com. 0 10.1.2.3"
              " | SRV _ziv._tcp.relays.example.com. 0 1 0 52311 10_1_2_3.addr.example.com."
              " | SRV _ziv._tcp.relays.example.com. 0 1 0 81 10_1_2_3.addr.example.com.");

    // Read back at the same instant: TTL 0 everywhere. The prefixed owner is
    // not the service; the host-name relays are resolved (from the last).
    FakeHosts() = {{"relay.example.net.", {0x0A000009}}, {"Other.Example.net.", {0x0A00000A, 0x0A00000B}}};
    EXPECT_EQ(Describe(Read(reply)),
              "- 10.1.2.3:8080 1/0 1 0 0-255\n"
              "Other.Example.net. 10.0.0.10:80 4/0 255 0 0-255\n"
              "Other.Example.net. 10.0.0.11:80 4/0 255 0 0-255\n"
              "relay.example.net. 10.0.0.9:52311 3/9 255 0 0-255\n");
}

TEST(ServiceReply, DnspythonRepliesGiveTheSameEntries) {
    FakeHosts() = {{"three.example.", {1, 2, 3}}};
    const std::string records =
        "SRV,_ziv._tcp.relays.EXAMPLE.com,300,1 0 80 10_1_2_3.addr.example.com.;"
        "SRV,_ziv._tcp.relays.example.com.,100,2 7 81 h.addr.example.com.;"
        "SRV,_ziv._tcp.relays.example.com.,100,3 0 82 x.evilexample.com.;"
        "SRV,_ziv._tcp.relays.example.com.,100,4 0 83 unknown.example.;"
        "SRV,_ziv._tcp.relays.example.com.,900,5 0 84 three.example.;"
        "SRV,other.example.com.,100,6 0 85 10_1_2_3.addr.example.com.;"
        "A,10_1_2_3.ADDR.example.com.,60,10.1.2.3;"
        "A,h.addr.example.com.,600,10.1.2.4;"
        "A,h.addr.example.com.,600,10.1.2.5;"
        "A,x.evilexample.com.,600,10.6.6.6;"
        "TXT,10_1_2_3.addr.example.com.,600,0b54617672656c54544c3d09;"
        "TXT,10_1_2_3.addr.example.com.,600,0b54617672656c54544c3d04;"
        "TXT,h.addr.example.com.,600,0568656c6c6f;"
        "TXT,three.example.,600,0b54617672656c54544c3d03";
    const std::string reply = Unhex(Oracle("build " + records));
    ASSERT_FALSE(reply.empty());
    // dnspython writes the SRV records as one set under the first owner's
    // spelling ("EXAMPLE") with the smallest TTL, 100 s, and compresses the
    // targets. Only whole labels of the address domain blank the name:
    // evilexample.com is not under it. A TXT record naming a resolved host
    // does not limit it; the smallest of two limits counts.
    EXPECT_EQ(SortedLines(Describe(Read(reply))),
              "- 10.1.2.3:80 1/0 4 60 0-255\n"
              "- 10.1.2.4:81 2/7 255 100 0-255\n"
              "- 10.1.2.5:81 2/7 255 100 0-255\n"
              "three.example. 0.0.0.1:84 5/0 255 100 0-255\n"
              "three.example. 0.0.0.2:84 5/0 255 100 0-255\n"
              "three.example. 0.0.0.3:84 5/0 255 100 0-255\n"
              "x.evilexample.com. 10.6.6.6:82 3/0 255 100 0-255\n");
    EXPECT_EQ(Describe(Read(reply)), Describe(Read(reply, "_ziv._tcp.relays.example.com.")));
    // With an empty service name no SRV record is taken.
    EXPECT_EQ(Describe(Read(reply, "")), "");
    // A resolved address is trusted for an hour at most after the look-up.
    const std::string lasting = Unhex(Oracle("build SRV,_ziv._tcp.relays.example.com.,90000,5 0 84 three.example."));
    EXPECT_EQ(Describe(Read(lasting)),
              "three.example. 0.0.0.1:84 5/0 255 3610 0-255\n"
              "three.example. 0.0.0.2:84 5/0 255 3610 0-255\n"
              "three.example. 0.0.0.3:84 5/0 255 3610 0-255\n");

    // Our own reply with those URLs gives the entries dnspython's does.
    const std::vector<ServiceURL> urls{{"http://10.1.2.3:80/", 1, 0, "", 4}};
    const std::string ours = WriteReply(urls);
    const std::string theirs = Unhex(Oracle("build SRV,_ziv._tcp.relays.example.com.,0,1 0 80 10_1_2_3.addr.example.com.;"
                                            "A,10_1_2_3.addr.example.com.,0,10.1.2.3;"
                                            "TXT,10_1_2_3.addr.example.com.,0,0b54617672656c54544c3d04"));
    EXPECT_EQ(Describe(Read(ours)), Describe(Read(theirs)));
}

TEST(ServiceReply, LookupsAskTheInterruptorFirst) {
    FakeHosts() = {{"a.example.", {1}}, {"b.example.", {2}}};
    const std::string reply = WriteReply({{"http://a.example/", 1, 0, "", 255}, {"http://b.example/", 1, 0, "", 255}});
    NeverInterrupts counting;
    std::vector<HostSelectorEntry> entries =
        MakeHostListFromServiceReply(cService, cDomain, reply, cNow, counting, cFakeResolver);
    EXPECT_EQ(counting.checks, 2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "b.example.");  // from the last record to the first
    AlwaysInterrupts stop;
    EXPECT_EQ(ThrownBy([&] { MakeHostListFromServiceReply(cService, cDomain, reply, cNow, stop, cFakeResolver); }),
              "StopInterruption");
}

TEST(ServiceReply, RefusedReplies) {
    const std::string good = WriteReply({{"http://10.1.2.3/", 1, 0, "", 255}});
    struct Row {
        const char* what;
        uint32_t offset;
        byte value;
    };
    const Row rows[] = {
        {"truncated", 2, 0x82}, {"response code 3", 3, 0x03}, {"a query", 2, 0x00}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string reply = good;
        reply[row.offset] = static_cast<char>(row.value);
        EXPECT_THROW(Read(reply), BadDNSReply);
    }
    // The SRV record of class 3 (CH) is skipped.
    std::string chaos = good;
    size_t classAt = 12 + std::string("\4_ziv\4_tcp\6relays\7example\3com\0", 30).size() + 2;
    chaos[classAt + 1] = 3;
    EXPECT_EQ(Describe(Read(chaos)), "");
    EXPECT_EQ(ThrownBy([&] { Read(good.substr(0, good.size() - 1)); }), "BadDNSRecord");
    EXPECT_EQ(ThrownBy([&] { Read(good.substr(0, 11)); }), "BadDNSMessageHeader");
}

TEST(ServiceReply, WriterRefusals) {
    byte area[64];
    Buffer small(Data(area, 11));
    EXPECT_EQ(ThrownBy([&] { MakeDNSReplyFromServiceURLs(small, cService, {}, 80, cDomain); }),
              "DNSMessageHeaderTooLong");
    Buffer cramped(Data(area, sizeof area));
    EXPECT_EQ(ThrownBy([&] {
                  MakeDNSReplyFromServiceURLs(cramped, cService, {{"http://10.1.2.3/", 1, 0, "", 255}}, 80, cDomain);
              }),
              "DNSRecordTooLong");
    EXPECT_EQ(cramped.UsedLength(), 0u);
    Buffer roomy(Data(area, sizeof area));
    EXPECT_EQ(ThrownBy([&] { MakeDNSReplyFromServiceURLs(roomy, "x", {{"http://a..b/", 1, 0, "", 255}}, 80, ""); }),
              "BadDNSName");
    static byte big[32768];
    Buffer out(Data(big, sizeof big));
    const std::string longName = "http://" + std::string(60, 'a') + "." + std::string(60, 'b') + "." +
                                 std::string(60, 'c') + "." + std::string(60, 'd') + "." + std::string(60, 'e') + "/";
    EXPECT_EQ(ThrownBy([&] { MakeDNSReplyFromServiceURLs(out, "x", {{longName, 1, 0, "", 255}}, 80, ""); }),
              "DNSNameTooLong");
}

TEST(ServiceReply, AddressQueryAsksForEveryTarget) {
    const std::string reply = WriteReply({{"http://a.example/", 1, 0, "", 255}, {"http://b.a.example/", 1, 0, "", 255}});
    DNSMessageHeader header;
    ConstData rest = ConstData(reply) >> header;
    std::vector<ServiceRecord> services;
    for (int i = 0; i < header.answerCount; ++i) {
        DNSRecord record;
        rest = rest >> record;
        services.emplace_back(record, reply, cNow);
    }
    byte area[256];
    Data after = WriteAddressQuery(Data(area, sizeof area), services);
    const std::string query = MakeString(ConstData(area, after.Start()));
    // b.a.example. is written as "b" and a pointer to the first question's name.
    EXPECT_EQ(Hex(query), "000001000002000000000000" "0161076578616d706c6500" "00010001" "0162c00c" "00010001");
    auto result = testsupport::RunPython("oracles/dns_reply.py", {}, "parse " + Hex(query) + "\n");
    EXPECT_EQ(result.output, "0100 2 0 0 0\n");
}

TEST(ServiceReply, NumericHostTest) {
    struct Row {
        const char* text;
        bool numeric;
    };
    const Row rows[] = {{"10.1.2.3", true},  {"001.002.003.004", true}, {"255.255.255.255", true},
                        {"256.1.1.1", false}, {"1.2.3", false},          {"1.2.3.4.5", false},
                        {"", false},          {"1..2.3", false},         {"1.2.3.4.", false},
                        {"a.b.c.d", false},   {"0000000000255.1.1.1", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IsNumericAddress(row.text), row.numeric);
    }
}

}  // namespace

#include "support/NetworkNamespaces.h"
#include "transport/relay/NameToIP4Addresses.h"

namespace {

// The look-ups run in a namespace of the test's own with nothing but its
// loopback, so that a name the hosts file lacks sends no query anywhere.
TEST(NameToIP4Addresses, ASingleLabelLosesItsFinalDot) {
    testsupport::NetworkNamespaces namespaces;
    const std::string isolated = namespaces.Add("resolve");
    int status = testsupport::RunInNetworkNamespace(isolated, [] {
        // "localhost." is looked up as "localhost" (the hosts file knows it).
        std::vector<IPAddress> local = UnixPlatform::NameToIP4Addresses("localhost.");
        if (local.empty() || (local[0] >> 24) != 127) return 1;
        if (!UnixPlatform::NameToIP4Addresses("no-such-host.invalid.").empty()) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
