// HostInfo (what a relay list says about one relay) and HostSelectorEntry
// (that, plus what relay selection learned about it), with their big-endian
// stored form, in which run control keeps the selected relay between runs.
// Plain values; one thread at a time per object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ArrayOf.h"
#include "foundation/errors/DebuggingLog.h"
#include "foundation/time/Instant.h"
#include "runtime/network/IPAddress.h"

class HostInfo {
public:
    std::string name;
    // When the information goes stale.
    Instant expiry = Instant::Never();
    IPAddress address = 0;
    IPPort port = 0;
    // Lower is preferred.
    uint16_t priority = 0xFFFF;
    // The relative chance among candidates of equal priority.
    uint16_t weight = 0;
    // The largest time-to-live the relay may be probed with; not stored.
    uint8_t ttlLimit = 255;

    uint16_t Priority() const { return priority; }
    uint16_t Weight() const { return weight; }
};

class HostSelectorEntry : public HostInfo {
public:
    static constexpr uint32_t cGatewaySlots = 20;

    // At least minimumDistance and at most maximumDistance routers away;
    // 0 and 255 mean nothing is known, a minimum of 255 marks it unreachable.
    uint8_t minimumDistance = 255;
    uint8_t maximumDistance = 255;
    // Candidates and their summed weight in the priority group the entry was
    // last ordered in.
    uint32_t groupSize = 0;
    uint32_t groupWeight = 0;
    // Slot k: the router at hop k + 1.
    IPAddress gateways[cGatewaySlots] = {};

    uint8_t MaximumDistance() const { return maximumDistance; }
    // The known gateways: min(minimumDistance, 20) slots.
    uint32_t GatewayCount() const {
        return minimumDistance < cGatewaySlots ? minimumDistance : cGatewaySlots;
    }
    ConstArrayOf<IPAddress> GatewayAddresses() const { return {gateways, gateways + GatewayCount()}; }
    IPPortAddress PortAddress() const { return {address, port}; }
};

bool operator==(const HostInfo& a, const HostInfo& b);
bool operator==(const HostSelectorEntry& a, const HostSelectorEntry& b);

// The room a writer requires: name length + 22 for a HostInfo, name length
// + 112 (an entry with every gateway slot) for a HostSelectorEntry.
uint32_t FlattenedLength(const HostInfo& info);
uint32_t FlattenedLength(const HostSelectorEntry& entry);

// Stored form, big-endian: name length (4), name, expiry in whole seconds
// since 1970 (4; fractions are lost, and an expiry before 1970 or after
// 2106, the default Instant::Never() among them, is stored as 0), address
// (4), port (2), priority (2), weight (2); an entry
// adds minimum and maximum distance (1 each), group size and weight (4 each),
// the gateway count G = min(minimum distance, 20) (4) and G addresses.
// Writing throws DataTooSmall, before anything is written, when fewer than
// FlattenedLength bytes of room remain.
Buffer& operator<<(Buffer& out, const HostInfo& info);
Buffer& operator<<(Buffer& out, const HostSelectorEntry& entry);
// Reading throws ConstDataTooSmall when the bytes end early (a name longer
// than what remains included), leaving the value partly read. An entry is
// reset to the defaults first; gateways past the 20 slots are skipped. The
// TTL limit becomes 255, the expiry the stored seconds taken as unsigned,
// 0 as Instant::Never() (stale).
ConstBuffer& operator>>(ConstBuffer& in, HostInfo& info);
ConstBuffer& operator>>(ConstBuffer& in, HostSelectorEntry& entry);

// Removes every entry whose address is in the array, keeping the order of
// the others; an empty array removes nothing.
void EraseAddresses(std::vector<HostSelectorEntry>& entries, ConstArrayOf<IPAddress> addresses);
// A relay on the local subnet ((mask & (address ^ gateway)) == 0) is 0 hops
// away unless its maximum is already 0; any other relay is at least 1 hop
// away, behind the gateway (slot 0), when its minimum is below 1 and its
// maximum above 1.
void SetDistanceBySubnet(HostSelectorEntry& entry, IPAddress gateway, IPAddress subnetMask);
void SetDistanceBySubnet(std::vector<HostSelectorEntry>& entries, IPAddress gateway, IPAddress subnetMask);
// Every entry back to "nothing known": minimum 0, maximum 255.
void ClearDistanceInformation(std::vector<HostSelectorEntry>& entries);

// Trace-line forms: dotted decimal, decimal port, "address:port", and an
// entry as "address:port at minimum-maximum" (10.1.2.3:80 at 2-2).
template <int N>
const DebuggingLog<N>& operator<<(const DebuggingLog<N>& log, const IPPortAddress& where) {
    return log << ConstData(IPAddressToText(where.address)) << ":" << static_cast<unsigned>(where.port);
}
template <int N>
const DebuggingLog<N>& operator<<(const DebuggingLog<N>& log, const HostSelectorEntry& entry) {
    return log << entry.PortAddress() << " at " << static_cast<unsigned>(entry.minimumDistance) << "-"
               << static_cast<unsigned>(entry.maximumDistance);
}
