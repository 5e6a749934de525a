#include "runtime/network/HostSelectorEntry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/ByteOrder.h"
#include "runtime/ThrownBy.h"
#include "transport/http/requests/Download.h"
#include "runtime/network/GetHostByName.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/requests/HttpRequest.h"
#include "runtime/network/IPAddress.h"

namespace {

using testexception::ThrownBy;

TEST(TextToIPAddress, ReadsDottedDecimal) {
    struct Row {
        const char* text;
        IPAddress expected;
    };
    const Row rows[] = {
        {"192.168.1.17", 0xC0A80111u}, {"0.0.0.0", 0},           {"255.255.255.255", 0xFFFFFFFFu},
        {"010.001.0.1", 0x0A010001u},  {"1.2.3.4", 0x01020304u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TextToIPAddress(row.text), row.expected);
    }
}

TEST(TextToIPAddress, RejectsMalformedTexts) {
    struct Row {
        const char* text;
        const char* thrown;
    };
    const Row rows[] = {
        {"0255.255.255.255", "NotAnIPAddress"},  // 16 bytes
        {"1.2.3", "NotAnIPAddress"},
        {"1.2.3.256", "NotAnIPAddress"},
        {"256.1.1.1", "NotAnIPAddress"},
        {"1.2.3.4.5", "NotANumeral"},  // the fourth number is the rest
        {"1..3.4", "NotANumeral"},
        {"1.2.3.", "NotANumeral"},
        {"a.b.c.d", "NotANumeral"},
        {"", "NotAnIPAddress"},
        {"99999999999.1.1", "NumeralTooLarge"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ThrownBy([&] { TextToIPAddress(row.text); }), row.thrown);
    }
}

HostSelectorEntry SampleEntry(uint8_t minimumDistance) {
    HostSelectorEntry entry;
    entry.name = "relay.example.test";
    entry.expiry = Instant(1700000000ll * 1000000);
    entry.address = 0x0A010203u;
    entry.port = 52311;
    entry.priority = 7;
    entry.weight = 3;
    entry.minimumDistance = minimumDistance;
    entry.maximumDistance = 30;
    entry.groupSize = 4;
    entry.groupWeight = 12;
    for (uint32_t i = 0; i < HostSelectorEntry::cGatewaySlots; ++i) entry.gateways[i] = 0xC0A80000u + i;
    return entry;
}

TEST(HostSelectorEntry, DefaultIsTheEmptySelection) {
    HostSelectorEntry entry;
    EXPECT_TRUE(entry.name.empty());
    EXPECT_EQ(entry.minimumDistance, 255);
    EXPECT_EQ(entry.maximumDistance, 255);
    EXPECT_EQ(entry.priority, 0xFFFF);
    EXPECT_EQ(entry.expiry, Instant::Never());
    EXPECT_EQ(FlattenedLength(entry), 112u);
}

TEST(HostSelectorEntry, StoredFormIsBigEndian) {
    HostSelectorEntry entry = SampleEntry(2);
    entry.name = "ab";
    byte area[1024];
    Buffer out(Data(area, sizeof area));
    out << entry;
    const byte expected[] = {
        0, 0, 0, 2, 'a', 'b',                     // name
        0x65, 0x53, 0xF1, 0x00,                   // 1700000000 s
        0x0A, 0x01, 0x02, 0x03, 0xCC, 0x57,       // address, port 52311
        0x00, 0x07, 0x00, 0x03,                   // priority, weight
        2, 30,                                    // distances
        0, 0, 0, 4, 0, 0, 0, 12,                  // group size, weight
        0, 0, 0, 2,                               // gateway count = min distance
        0xC0, 0xA8, 0, 0, 0xC0, 0xA8, 0, 1,       // two gateways
    };
    ASSERT_EQ(out.UsedLength(), sizeof expected);
    EXPECT_EQ(out.Used(), ConstData(expected, sizeof expected));
}

TEST(HostSelectorEntry, RoundTripsWhatItKnows) {
    for (uint8_t distance : {uint8_t(0), uint8_t(1), uint8_t(20), uint8_t(255)}) {
        SCOPED_TRACE(distance);
        HostSelectorEntry entry = SampleEntry(distance);
        // Slots past the known distance are not stored.
        for (uint32_t i = entry.GatewayCount(); i < HostSelectorEntry::cGatewaySlots; ++i) entry.gateways[i] = 0;
        byte area[1024];
        Buffer out(Data(area, sizeof area));
        out << entry;
        ConstBuffer in(out.Used());
        HostSelectorEntry read = SampleEntry(9);
        in >> read;
        EXPECT_TRUE(in.Exhausted());
        EXPECT_EQ(read, entry);
    }
}

// The expiry is kept in four bytes of whole seconds since 1970. An instant
// they cannot hold (the default "never", anything before 1970 or after
// 2106) is stored as 0, and 0 reads back as stale, never as a date to come.
TEST(HostSelectorEntry, AnExpiryTheFormCannotHoldIsStoredAsStale) {
    const int64_t cSecond = 1000000;
    const int64_t cLastStorable = 0xFFFFFFFFll;
    const struct {
        const char* name;
        Instant expiry;
        uint32_t stored;
        Instant read;
    } rows[] = {
        {"never", Instant::Never(), 0, Instant::Never()},
        {"before 1970", Instant(-86400 * cSecond), 0, Instant::Never()},
        {"just before 1970", Instant(-1), 0, Instant::Never()},
        {"1970", Instant(0), 0, Instant::Never()},
        {"a second and a half", Instant(cSecond + cSecond / 2), 1, Instant(cSecond)},
        {"2023", Instant(1700000000 * cSecond), 1700000000u, Instant(1700000000 * cSecond)},
        {"the last second of 2106", Instant(cLastStorable * cSecond + 999999), 0xFFFFFFFFu,
         Instant(cLastStorable * cSecond)},
        {"after 2106", Instant((cLastStorable + 1) * cSecond), 0, Instant::Never()},
        {"after 2106, its low 32 bits in 2040", Instant((0x100000000ll + 2208988800ll) * cSecond), 0, Instant::Never()},
        {"latest", Instant::Latest(), 0, Instant::Never()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HostSelectorEntry entry;
        entry.name = "r";
        entry.expiry = row.expiry;
        byte area[1024];
        Buffer out(Data(area, sizeof area));
        out << entry;
        uint32_t stored = 0;
        ConstData(area + 5, 4) >> BigEndian<4>(stored);
        EXPECT_EQ(stored, row.stored);
        ConstBuffer in(out.Used());
        HostSelectorEntry read;
        in >> read;
        EXPECT_EQ(read.expiry, row.read);
    }
}

TEST(HostSelectorEntry, WriterNeedsItsFullRoom) {
    HostSelectorEntry entry = SampleEntry(0);
    std::vector<byte> area(FlattenedLength(entry) - 1, 0xEE);
    Buffer out(Data(area.data(), static_cast<uint32_t>(area.size())));
    EXPECT_EQ(ThrownBy([&] { out << entry; }), "DataTooSmall");
    EXPECT_EQ(out.UsedLength(), 0u);
    EXPECT_EQ(area[0], 0xEE);
}

TEST(HostSelectorEntry, ReaderFailsOnEveryShortForm) {
    HostSelectorEntry entry = SampleEntry(3);
    byte area[1024];
    Buffer out(Data(area, sizeof area));
    out << entry;
    for (uint32_t cut = 0; cut < out.UsedLength(); ++cut) {
        SCOPED_TRACE(cut);
        ConstBuffer in(ConstData(area, cut));
        HostSelectorEntry read;
        EXPECT_EQ(ThrownBy([&] { in >> read; }), "ConstDataTooSmall");
    }
    // A name length beyond the bytes left.
    const byte lying[] = {0, 0, 1, 0, 'x'};
    ConstBuffer in(ConstData(lying, sizeof lying));
    HostSelectorEntry read;
    EXPECT_EQ(ThrownBy([&] { in >> read; }), "ConstDataTooSmall");
}

TEST(HostSelectorEntry, ReaderSkipsGatewaysPastTheSlots) {
    HostSelectorEntry entry;
    entry.minimumDistance = 0;
    byte area[1024];
    Buffer out(Data(area, sizeof area));
    out << entry;
    // Rewrite the gateway count to 22 and append 22 addresses.
    uint32_t count = 22;
    Data(out.Current() - 4, 4) << BigEndian<4>(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t address = 100 + i;
        out << BigEndian<4>(address);
    }
    ConstBuffer in(out.Used());
    HostSelectorEntry read;
    in >> read;
    EXPECT_TRUE(in.Exhausted());
    EXPECT_EQ(read.gateways[19], 119u);
}

TEST(GetHostByName, ResolvesAndFails) {
    hostent entry;
    char buffer[2048];
    hostent* found = GetHostByName("localhost", entry, buffer, sizeof buffer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &entry);
    EXPECT_EQ(entry.h_addrtype, AF_INET);
    EXPECT_EQ(entry.h_length, 4);

    // The reserved top-level name never resolves.
    EXPECT_EQ(GetHostByName("no-such-host.invalid", entry, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(entry.h_name, nullptr);
    for (char c : buffer) ASSERT_EQ(c, 0);
}

TEST(TransportSettings, TunnelNeedsBothPorts) {
    Download::SetPortRedirectionTunnel(8080, 52311);
    EXPECT_TRUE(Download::TunnelEnabled());
    EXPECT_EQ(Download::TunnelSourcePort(), 8080u);
    EXPECT_EQ(Download::TunnelDestinationPort(), 52311u);
    Download::SetPortRedirectionTunnel(8080, 0);
    EXPECT_FALSE(Download::TunnelEnabled());
    EXPECT_EQ(Download::TunnelSourcePort(), 0u);
    EXPECT_EQ(Download::TunnelDestinationPort(), 0u);
}

TEST(TransportSettings, CertificateFilesAreKeptApart) {
    OverrideHttps("/etc/a.pem");
    HttpOverrideHttps("/etc/b.pem");
    EXPECT_EQ(HttpsCertificateFile(), "/etc/a.pem");
    EXPECT_EQ(HttpGetCertificateFile(), "/etc/b.pem");
    OverrideHttps("");
    EXPECT_TRUE(HttpsCertificateFile().IsEmpty());
}

}  // namespace

namespace {

TEST(HostSelectorEntry, SixByteNameAtDistanceThreeTakesFiftyBytes) {
    HostSelectorEntry entry = SampleEntry(3);
    entry.name = "relay1";
    entry.ttlLimit = 9;
    byte area[200];
    Buffer out(Data(area, sizeof area));
    out << entry;
    const byte expected[] = {
        0, 0, 0, 6, 'r', 'e', 'l', 'a', 'y', '1',  // name
        0x65, 0x53, 0xF1, 0x00,                    // expiry
        0x0A, 0x01, 0x02, 0x03, 0xCC, 0x57,        // address, port
        0x00, 0x07, 0x00, 0x03,                    // priority, weight
        3, 30, 0, 0, 0, 4, 0, 0, 0, 12,            // distances, group
        0, 0, 0, 3,                                // three gateways
        0xC0, 0xA8, 0, 0, 0xC0, 0xA8, 0, 1, 0xC0, 0xA8, 0, 2,
    };
    ASSERT_EQ(out.UsedLength(), 50u);
    EXPECT_EQ(out.Used(), ConstData(expected, sizeof expected));

    ConstBuffer in(out.Used());
    HostSelectorEntry back;
    in >> back;
    EXPECT_TRUE(in.Exhausted());
    HostSelectorEntry want = entry;
    want.ttlLimit = 255;
    for (uint32_t i = 3; i < HostSelectorEntry::cGatewaySlots; ++i) want.gateways[i] = 0;
    EXPECT_TRUE(back == want);
    EXPECT_EQ(back.GatewayAddresses().Length(), 3u);
}

TEST(HostSelectorEntry, UnreachableEntryStoresEveryGateway) {
    HostSelectorEntry entry = SampleEntry(255);
    byte area[300];
    Buffer out(Data(area, sizeof area));
    out << entry;
    EXPECT_EQ(out.UsedLength(), entry.name.size() + 32 + 4 * 20);
    EXPECT_EQ(entry.GatewayAddresses().Length(), 20u);
}

TEST(HostSelectorEntry, SubnetDecidesTheFirstHop) {
    const IPAddress gateway = TextToIPAddress("10.0.0.1");
    const IPAddress mask = TextToIPAddress("255.255.255.0");
    struct Row {
        const char* address;
        uint8_t minimum, maximum;
        uint8_t wantMinimum, wantMaximum;
        IPAddress wantSlot0;
    };
    const Row rows[] = {
        {"10.0.0.7", 0, 255, 0, 0, 0},        // on the subnet
        {"10.0.0.7", 4, 9, 0, 0, 0},          // on the subnet, learned wrongly before
        {"10.0.0.7", 0, 0, 0, 0, 0},          // already 0: left alone
        {"10.1.0.7", 0, 255, 1, 255, gateway},  // behind the gateway
        {"10.1.0.7", 3, 5, 3, 5, 0},          // already known: unchanged
        {"10.1.0.7", 0, 1, 0, 1, 0},          // at most one hop: nothing to add
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.address) + " " + std::to_string(row.minimum) + "-" + std::to_string(row.maximum));
        HostSelectorEntry entry;
        entry.address = TextToIPAddress(row.address);
        entry.minimumDistance = row.minimum;
        entry.maximumDistance = row.maximum;
        std::vector<HostSelectorEntry> entries{entry};
        SetDistanceBySubnet(entries, gateway, mask);
        EXPECT_EQ(entries[0].minimumDistance, row.wantMinimum);
        EXPECT_EQ(entries[0].maximumDistance, row.wantMaximum);
        EXPECT_EQ(entries[0].gateways[0], row.wantSlot0);
    }
}

TEST(HostSelectorEntry, ListOperations) {
    std::vector<HostSelectorEntry> entries(4);
    for (uint32_t i = 0; i < entries.size(); ++i) entries[i].address = 100 + i;
    std::vector<HostSelectorEntry> unchanged = entries;
    EraseAddresses(entries, ConstArrayOf<IPAddress>{});
    ASSERT_EQ(entries.size(), 4u);

    const IPAddress forbidden[] = {101, 103, 999};
    EraseAddresses(entries, ConstArrayOf<IPAddress>{forbidden, forbidden + 3});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].address, 100u);
    EXPECT_EQ(entries[1].address, 102u);

    ClearDistanceInformation(unchanged);
    for (const HostSelectorEntry& entry : unchanged) {
        EXPECT_EQ(entry.minimumDistance, 0);
        EXPECT_EQ(entry.maximumDistance, 255);
    }
}

class LineCollector : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Start() override { m_line.clear(); }
    void Receive(ConstData data) override { m_line += MakeString(data); }
    void ReceiveEnd() override {
        lines.push_back(m_line);
        m_line.clear();
    }
    std::vector<std::string> lines;

private:
    std::string m_line;
};

TEST(HostSelectorEntry, TraceFormIsAddressPortAndDistances) {
    LineCollector lines;
    {
        DebuggingLog<1> log(lines);
        HostSelectorEntry entry;
        entry.address = TextToIPAddress("10.1.2.3");
        entry.port = 80;
        entry.minimumDistance = 2;
        entry.maximumDistance = 2;
        log << entry;
        log.ReceiveEnd();
        log << IPPortAddress{0, 52311};
    }
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(lines.lines[0], "10.1.2.3:80 at 2-2");
    EXPECT_EQ(lines.lines[1], "0.0.0.0:52311");
    EXPECT_EQ(IPAddressToText(TextToIPAddress("10.0.0.1")), "10.0.0.1");
    EXPECT_EQ(IPAddressToText(0xFFFFFFFFu), "255.255.255.255");
}

}  // namespace
