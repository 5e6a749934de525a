#include "transport/relay/ServiceReply.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"
#include "formats/url/URLInfo.h"
#include "transport/relay/DNSMessageHeader.h"
#include "transport/relay/DNSNameCompressor.h"
#include "transport/relay/NameToIP4Addresses.h"

namespace {

// Owner and target names are built in scratch areas of this size.
constexpr uint32_t cNameScratchSize = 256;
// The made-up label "255_255_255_255" with its length byte.
constexpr uint32_t cMadeUpLabelRoom = 16;
constexpr uint32_t cServiceFixedSize = 6;
constexpr uint32_t cAddressSize = 4;
constexpr uint8_t cNoHopLimit = 255;
constexpr uint32_t cOctetLimit = 255;
// How long an address the resolver gave is trusted.
constexpr TimeInterval cResolvedLifetime = TimeInterval::Seconds(3600);

// A name built into a scratch area: the area and the name over it.
class ScratchName {
public:
    Data Space() { return Data(m_bytes, sizeof m_bytes); }
    // The name written up to end.
    void Finish(Data rest) { m_length = static_cast<uint32_t>(rest.Start() - m_bytes); }
    ConstData Bytes() const { return ConstData(m_bytes, m_length); }
    DNSName Name() const { return DNSName(Bytes(), 0); }

private:
    byte m_bytes[cNameScratchSize];
    uint32_t m_length = 0;
};

bool ReadNumericAddress(ConstData text, IPAddress& address) {
    address = 0;
    uint32_t part = 0;
    uint32_t digits = 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i <= text.Length(); ++i) {
        if (i == text.Length() || text[i] == '.') {
            if (digits == 0) return false;
            address = (address << 8) | value;
            ++part;
            if (i < text.Length() && part == 4) return false;
            digits = 0;
            value = 0;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        if (value > cOctetLimit) return false;
        ++digits;
    }
    return part == 4;
}

Data WriteMadeUpName(Data out, IPAddress address, ConstData addressDomain) {
    if (out.Length() < cMadeUpLabelRoom) throw DNSNameTooLong();
    std::string label;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) label += '_';
        label += std::to_string((address >> shift) & 0xFF);
    }
    return WriteAbsoluteDNSName(WriteDNSNameComponent(out, ConstData(label)), addressDomain);
}

// The relay's target name: the made-up name of a numeric host, else the host.
void WriteTarget(ScratchName& target, ConstData host, ConstData addressDomain) {
    IPAddress address = 0;
    if (ReadNumericAddress(host, address)) {
        target.Finish(WriteMadeUpName(target.Space(), address, addressDomain));
        return;
    }
    target.Finish(WriteAbsoluteDNSName(target.Space(), host));
}

IPPort PortOf(const URLInfo& info, IPPort defaultPort) {
    if (!info.HasPort()) return defaultPort;
    uint32_t port = info.Port();
    if (port > 0xFFFF) throw InvalidPortNumber();
    return static_cast<IPPort>(port);
}

Data WriteServiceRecord(Data out, const ServiceURL& service, ConstData serviceName, IPPort defaultPort,
                        ConstData addressDomain, std::vector<IPAddress>& addresses, DNSNameCompressor& compressor) {
    ScratchName owner;
    owner.Finish(WriteAbsoluteDNSName(WriteRelativeDNSName(owner.Space(), service.servicePrefix), serviceName));
    URLInfo info(service.url);
    ConstData host = info.Host();
    ScratchName target;
    WriteTarget(target, host, addressDomain);
    IPAddress address = 0;
    if (ReadNumericAddress(host, address)) addresses.push_back(address);
    DNSServiceRecordData data{service.priority, service.weight, PortOf(info, defaultPort),
                              DNSCompressedName{target.Bytes()}};
    byte dataBytes[cServiceFixedSize + cNameScratchSize];
    Data dataRest = Data(dataBytes, sizeof dataBytes) << data;
    return WriteDNSRecord(out, owner.Name(), DNSRecord::cTypeSRV, DNSRecord::cClassIN, 0,
                          ConstData(dataBytes, dataRest.Start()), compressor);
}

// Whether the text form of a name lies under the address domain, compared
// label by label: "evilexample.com." is not under "example.com".
bool IsUnderAddressDomain(const std::string& text, ConstData addressDomain) {
    std::string domain = MakeString(addressDomain);
    if (domain.empty() || domain == ".") return false;
    if (domain.back() != '.') domain += '.';
    if (domain.front() != '.') domain.insert(domain.begin(), '.');
    std::string name = "." + text;
    if (name.size() < domain.size()) return false;
    return std::equal(domain.begin(), domain.end(), name.end() - static_cast<std::ptrdiff_t>(domain.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                  std::tolower(static_cast<unsigned char>(b)); });
}

HostSelectorEntry NewEntry(const ServiceRecord& service, std::string name, Instant expiry, IPAddress address,
                           uint8_t maximumTTL) {
    HostSelectorEntry entry;
    entry.name = std::move(name);
    entry.expiry = expiry;
    entry.address = address;
    entry.port = service.port;
    entry.priority = service.priority;
    entry.weight = service.weight;
    entry.ttlLimit = maximumTTL;
    // Nothing measured yet.
    entry.minimumDistance = 0;
    entry.maximumDistance = 255;
    return entry;
}

template <typename Record>
bool OwnerLess(const Record& a, const Record& b) {
    return a.name < b.name;
}

template <typename Record>
std::pair<typename std::vector<Record>::const_iterator, typename std::vector<Record>::const_iterator> OwnedBy(
    const std::vector<Record>& records, const DNSName& owner) {
    struct Less {
        bool operator()(const Record& r, const DNSName& n) const { return r.name < n; }
        bool operator()(const DNSName& n, const Record& r) const { return n < r.name; }
    };
    return std::equal_range(records.begin(), records.end(), owner, Less{});
}

uint8_t HopLimitOf(const std::vector<TavrelTTLRecord>& limits, const DNSName& target) {
    auto [begin, end] = OwnedBy(limits, target);
    if (begin == end) return cNoHopLimit;
    uint8_t smallest = cNoHopLimit;
    for (auto it = begin; it != end; ++it) smallest = std::min(smallest, it->maximumTTL);
    // A limit of 0 would forbid every probe.
    return smallest == 0 ? 1 : smallest;
}

}  // namespace

AddressRecord::AddressRecord(const DNSRecord& record, ConstData reply, Instant now)
    : name(record.name, reply), expiry(now + TimeInterval::Seconds(record.ttl)) {
    DNSIP4AddressRecordData data;
    record.data >> data;
    address = data.address;
}

ServiceRecord::ServiceRecord(const DNSRecord& record, ConstData reply, Instant now)
    : name(record.name, reply), expiry(now + TimeInterval::Seconds(record.ttl)) {
    DNSServiceRecordData data;
    record.data >> data;
    target = DNSName(data.target, reply);
    port = data.port;
    priority = data.priority;
    weight = data.weight;
}

TavrelTTLRecord::TavrelTTLRecord(const DNSRecord& record, ConstData reply, Instant now)
    : name(record.name, reply), expiry(now + TimeInterval::Seconds(record.ttl)) {
    DNSTavrelTTLRecordData data;
    record.data >> data;
    maximumTTL = data.maximumTTL;
}

bool IsNumericAddress(ConstData text) {
    IPAddress address = 0;
    return ReadNumericAddress(text, address);
}

Buffer& MakeDNSReplyFromServiceURLs(Buffer& out, ConstData serviceName, const std::vector<ServiceURL>& urls,
                                    IPPort defaultPort, ConstData addressDomain) {
    Data space = out.Unused();
    if (space.Length() < DNSMessageHeader::cSize) throw DNSMessageHeaderTooLong();
    DNSNameCompressor compressor(space);
    Data rest = space.From(DNSMessageHeader::cSize);
    std::vector<IPAddress> addresses;
    for (const ServiceURL& service : urls)
        rest = WriteServiceRecord(rest, service, serviceName, defaultPort, addressDomain, addresses, compressor);

    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    for (IPAddress address : addresses) {
        ScratchName owner;
        owner.Finish(WriteMadeUpName(owner.Space(), address, addressDomain));
        byte data[cAddressSize];
        Data(data, sizeof data) << DNSIP4AddressRecordData{address};
        rest = WriteDNSRecord(rest, owner.Name(), DNSRecord::cTypeA, DNSRecord::cClassIN, 0,
                              ConstData(data, sizeof data), compressor);
    }

    uint32_t limits = 0;
    for (const ServiceURL& service : urls) {
        if (service.maximumTTL == cNoHopLimit) continue;
        URLInfo info(service.url);
        ScratchName owner;
        WriteTarget(owner, info.Host(), addressDomain);
        byte data[DNSTavrelTTLRecordData::cSize];
        Data(data, sizeof data) << DNSTavrelTTLRecordData{service.maximumTTL};
        rest = WriteDNSRecord(rest, owner.Name(), DNSRecord::cTypeTXT, DNSRecord::cClassIN, 0,
                              ConstData(data, sizeof data), compressor);
        ++limits;
    }

    DNSMessageHeader header;
    header.isResponse = true;
    header.answerCount = static_cast<uint16_t>(urls.size());
    header.additionalCount = static_cast<uint16_t>(addresses.size() + limits);
    space << header;
    out.Advance(static_cast<uint32_t>(rest.Start() - space.Start()));
    return out;
}

const HostNameResolver& HostNameResolver::System() {
    static const HostNameResolver system{UnixPlatform::NameToIP4Addresses, Instant::Now};
    return system;
}

std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData addressDomain,
                                                            ConstData reply, Instant now,
                                                            const Interruptor& interruptor) {
    return MakeHostListFromServiceReply(serviceName, addressDomain, reply, now, interruptor,
                                        HostNameResolver::System());
}

std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData addressDomain,
                                                            ConstData reply, Instant now,
                                                            const Interruptor& interruptor,
                                                            const HostNameResolver& resolver) {
    DNSMessageHeader header;
    ConstData rest = reply >> header;
    if (!header.isResponse || header.responseCode != 0 || header.truncated) throw BadDNSReply();
    for (uint32_t i = 0; i < header.questionCount; ++i) {
        DNSQuestion question;
        rest = rest >> question;
    }

    std::vector<ServiceRecord> services;
    std::vector<AddressRecord> addresses;
    std::vector<TavrelTTLRecord> limits;
    uint32_t recordCount = uint32_t{header.answerCount} + header.authorityCount + header.additionalCount;
    for (uint32_t i = 0; i < recordCount; ++i) {
        DNSRecord record;
        rest = rest >> record;
        if (record.dnsClass != DNSRecord::cClassIN) continue;
        if (record.type == DNSRecord::cTypeSRV) {
            if (!serviceName.IsEmpty() && DNSName(record.name, reply) == serviceName)
                services.emplace_back(record, reply, now);
        } else if (record.type == DNSRecord::cTypeA) {
            addresses.emplace_back(record, reply, now);
        } else if (record.type == DNSRecord::cTypeTXT && StartsWithTavrelTTLRecord(record.data)) {
            limits.emplace_back(record, reply, now);
        }
    }
    std::sort(addresses.begin(), addresses.end(), OwnerLess<AddressRecord>);
    std::sort(limits.begin(), limits.end(), OwnerLess<TavrelTTLRecord>);

    std::vector<HostSelectorEntry> entries;
    std::vector<const ServiceRecord*> unresolved;
    for (const ServiceRecord& service : services) {
        auto [begin, end] = OwnedBy(addresses, service.target);
        if (begin == end) {
            unresolved.push_back(&service);
            continue;
        }
        std::string name = MakeString(service.target);
        if (IsUnderAddressDomain(name, addressDomain)) name.clear();
        uint8_t hopLimit = HopLimitOf(limits, service.target);
        for (auto it = begin; it != end; ++it)
            entries.push_back(NewEntry(service, name, std::min(service.expiry, it->expiry), it->address, hopLimit));
    }
    for (auto it = unresolved.rbegin(); it != unresolved.rend(); ++it) {
        const ServiceRecord& service = **it;
        interruptor.Check();
        std::string name = MakeString(service.target);
        std::vector<IPAddress> resolved = resolver.resolve(name.c_str());
        Instant expiry = std::min(service.expiry, resolver.now() + cResolvedLifetime);
        for (IPAddress address : resolved) entries.push_back(NewEntry(service, name, expiry, address, cNoHopLimit));
    }
    return entries;
}

Data WriteAddressQuery(Data out, const std::vector<ServiceRecord>& services) {
    DNSNameCompressor compressor(out);
    DNSMessageHeader header;
    header.recursionDesired = true;
    header.questionCount = static_cast<uint16_t>(services.size());
    Data rest = out << header;
    for (const ServiceRecord& service : services)
        rest = WriteDNSQuestion(rest, service.target, DNSRecord::cTypeA, DNSRecord::cClassIN, compressor);
    return rest;
}
