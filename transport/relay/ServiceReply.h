// Relay lists as DNS replies: MakeDNSReplyFromServiceURLs writes relay URLs
// as a reply with one SRV record per relay, an A record per distinct numeric
// relay (under a made-up name "10_1_2_3." + address domain) and a
// "TavrelTTL=" TXT record per relay with a hop limit;
// MakeHostListFromServiceReply reads such a reply ("Relays.dat", or one just
// written) into host entries with their expiry, resolving the relays the
// reply gives no address for. Both run on the relay selector's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/control/Interruptor.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/ConstCString.h"
#include "foundation/time/Instant.h"
#include "transport/relay/DNSName.h"
#include "transport/relay/DNSRecord.h"
#include "runtime/network/HostSelectorEntry.h"

// The reply is not a successful, complete response. Caught by type.
struct BadDNSReply {};

// One relay URL to write. A configured relay is {url, 1, 0, "", 255}.
struct ServiceURL {
    ConstData url;
    uint16_t priority = 1;
    uint16_t weight = 0;
    // A dotted text put before the service name in the SRV owner; may be empty.
    ConstData servicePrefix;
    // 255: no TXT record for the URL.
    uint8_t maximumTTL = 255;
};

// Records read from a reply at the instant now (expiry = now + ttl s).
struct AddressRecord {
    AddressRecord(const DNSRecord& record, ConstData reply, Instant now);
    DNSName name;
    uint32_t address = 0;
    Instant expiry;
};

struct ServiceRecord {
    ServiceRecord(const DNSRecord& record, ConstData reply, Instant now);
    DNSName name;
    DNSName target;
    uint16_t port = 0;
    uint16_t priority = 0;
    uint16_t weight = 0;
    Instant expiry;
};

struct TavrelTTLRecord {
    TavrelTTLRecord(const DNSRecord& record, ConstData reply, Instant now);
    DNSName name;
    uint8_t maximumTTL = 0;
    Instant expiry;
};

// Four dot-separated parts of decimal digits, each at most 255 (leading
// zeros allowed); nothing else.
bool IsNumericAddress(ConstData text);

// Writes the reply from out's first byte and advances out past it. Space
// below 12 bytes: DNSMessageHeaderTooLong; later shortage: DNSNameTooLong or
// DNSRecordTooLong with out not advanced; a host with an empty label or one
// of 64 bytes or more: BadDNSName; URLInfo's failures pass through.
Buffer& MakeDNSReplyFromServiceURLs(Buffer& out, ConstData serviceName, const std::vector<ServiceURL>& urls,
                                    IPPort defaultPort, ConstData addressDomain);

// How host names of a reply are resolved, and the clock of their expiry.
struct HostNameResolver {
    std::vector<IPAddress> (*resolve)(ConstCString name);
    Instant (*now)();
    // The platform resolver and Instant::Now.
    static const HostNameResolver& System();
};

// The entries of the SRV records owned by serviceName: first those whose
// target has A records in the reply (one per address), then, from the last
// such record to the first, those resolved by name (checking interruptor
// before each look-up). Throws BadDNSReply for anything but a successful,
// complete response; the codec's reading classes for malformed data; the
// interruptor's exception. No partial list is returned.
std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData addressDomain,
                                                            ConstData reply, Instant now,
                                                            const Interruptor& interruptor);
std::vector<HostSelectorEntry> MakeHostListFromServiceReply(ConstData serviceName, ConstData addressDomain,
                                                            ConstData reply, Instant now,
                                                            const Interruptor& interruptor,
                                                            const HostNameResolver& resolver);

// A query for the A records of the targets: id 0, recursion desired, one
// question (target, A, IN) per service record. Nothing calls it.
Data WriteAddressQuery(Data out, const std::vector<ServiceRecord>& services);
