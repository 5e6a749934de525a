#include "runtime/network/HostSelectorEntry.h"

#include <algorithm>

#include "foundation/bytes/ByteOrder.h"

namespace {

// The HostInfo form takes 18 bytes besides the name; the writer asks for 4
// bytes more room than that (readers rely only on the bytes written).
constexpr uint32_t cHostInfoFixedRoom = 22;
// Distances, group size and weight, gateway count and every gateway slot
// (94 bytes) less the HostInfo's extra 4: an entry with 20 gateways, N + 112.
constexpr uint32_t cEntryFixedRoom = 90;

}  // namespace

bool operator==(const HostInfo& a, const HostInfo& b) {
    return a.name == b.name && a.expiry == b.expiry && a.address == b.address && a.port == b.port &&
           a.priority == b.priority && a.weight == b.weight && a.ttlLimit == b.ttlLimit;
}

bool operator==(const HostSelectorEntry& a, const HostSelectorEntry& b) {
    return static_cast<const HostInfo&>(a) == static_cast<const HostInfo&>(b) &&
           a.minimumDistance == b.minimumDistance && a.maximumDistance == b.maximumDistance &&
           a.groupSize == b.groupSize && a.groupWeight == b.groupWeight &&
           std::equal(a.gateways, a.gateways + HostSelectorEntry::cGatewaySlots, b.gateways);
}

uint32_t FlattenedLength(const HostInfo& info) { return static_cast<uint32_t>(info.name.size()) + cHostInfoFixedRoom; }

uint32_t FlattenedLength(const HostSelectorEntry& entry) {
    return FlattenedLength(static_cast<const HostInfo&>(entry)) + cEntryFixedRoom;
}

namespace {

// The expiry's four bytes hold whole seconds since 1970, up to early 2106.
// 0 stands for an expiry they cannot hold and reads back as already stale:
// cutting such an instant to its low 32 bits would make the default "never"
// (or any other) read back as a date years ahead, a stale entry as fresh.
constexpr uint32_t cStaleExpiry = 0;

uint32_t StoredExpiry(Instant expiry) {
    if (expiry < Instant(0)) return cStaleExpiry;
    int64_t seconds = expiry.WholeSeconds();
    if (seconds > static_cast<int64_t>(UINT32_MAX)) return cStaleExpiry;
    return static_cast<uint32_t>(seconds);
}

Instant ExpiryFromStored(uint32_t seconds) {
    if (seconds == cStaleExpiry) return Instant::Never();
    return Instant(static_cast<int64_t>(seconds) * TimeInterval::cMicrosecondsPerSecond);
}

void WriteHostInfo(Buffer& out, const HostInfo& info) {
    uint32_t nameLength = static_cast<uint32_t>(info.name.size());
    uint32_t expirySeconds = StoredExpiry(info.expiry);
    out << BigEndian<4>(nameLength) << ConstData(info.name) << BigEndian<4>(expirySeconds)
        << BigEndian<4>(info.address) << BigEndian<2>(info.port) << BigEndian<2>(info.priority)
        << BigEndian<2>(info.weight);
}

}  // namespace

Buffer& operator<<(Buffer& out, const HostInfo& info) {
    if (out.UnusedLength() < FlattenedLength(info)) throw DataTooSmall();
    WriteHostInfo(out, info);
    return out;
}

Buffer& operator<<(Buffer& out, const HostSelectorEntry& entry) {
    if (out.UnusedLength() < FlattenedLength(entry)) throw DataTooSmall();
    WriteHostInfo(out, entry);
    uint32_t gatewayCount = entry.GatewayCount();
    out << BigEndian<1>(entry.minimumDistance) << BigEndian<1>(entry.maximumDistance)
        << BigEndian<4>(entry.groupSize) << BigEndian<4>(entry.groupWeight) << BigEndian<4>(gatewayCount);
    for (uint32_t i = 0; i < gatewayCount; ++i) out << BigEndian<4>(entry.gateways[i]);
    return out;
}

ConstBuffer& operator>>(ConstBuffer& in, HostInfo& info) {
    uint32_t nameLength = 0;
    in >> BigEndian<4>(nameLength);
    if (nameLength > in.UnreadLength()) throw ConstDataTooSmall();
    info.name.assign(reinterpret_cast<const char*>(in.Current()), nameLength);
    in.Advance(nameLength);
    uint32_t expirySeconds = 0;
    in >> BigEndian<4>(expirySeconds) >> BigEndian<4>(info.address) >> BigEndian<2>(info.port) >>
        BigEndian<2>(info.priority) >> BigEndian<2>(info.weight);
    info.expiry = ExpiryFromStored(expirySeconds);
    info.ttlLimit = 255;
    return in;
}

ConstBuffer& operator>>(ConstBuffer& in, HostSelectorEntry& entry) {
    entry = HostSelectorEntry();
    in >> static_cast<HostInfo&>(entry);
    uint32_t gatewayCount = 0;
    in >> BigEndian<1>(entry.minimumDistance) >> BigEndian<1>(entry.maximumDistance) >>
        BigEndian<4>(entry.groupSize) >> BigEndian<4>(entry.groupWeight) >> BigEndian<4>(gatewayCount);
    for (uint32_t i = 0; i < gatewayCount; ++i) {
        IPAddress gateway = 0;
        in >> BigEndian<4>(gateway);
        if (i < HostSelectorEntry::cGatewaySlots) entry.gateways[i] = gateway;
    }
    return in;
}

void EraseAddresses(std::vector<HostSelectorEntry>& entries, ConstArrayOf<IPAddress> addresses) {
    std::erase_if(entries, [&](const HostSelectorEntry& entry) {
        return std::find(addresses.begin, addresses.end, entry.address) != addresses.end;
    });
}

void SetDistanceBySubnet(HostSelectorEntry& entry, IPAddress gateway, IPAddress subnetMask) {
    if ((subnetMask & (entry.address ^ gateway)) == 0) {
        if (entry.maximumDistance == 0) return;
        entry.maximumDistance = 0;
        if (entry.minimumDistance > 0) entry.minimumDistance = 0;
        return;
    }
    if (entry.minimumDistance < 1 && entry.maximumDistance > 1) {
        entry.minimumDistance = 1;
        entry.gateways[0] = gateway;
    }
}

void SetDistanceBySubnet(std::vector<HostSelectorEntry>& entries, IPAddress gateway, IPAddress subnetMask) {
    for (HostSelectorEntry& entry : entries) SetDistanceBySubnet(entry, gateway, subnetMask);
}

void ClearDistanceInformation(std::vector<HostSelectorEntry>& entries) {
    for (HostSelectorEntry& entry : entries) {
        entry.minimumDistance = 0;
        entry.maximumDistance = 255;
    }
}
