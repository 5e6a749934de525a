// Observations: every read of the machine or the agent that an evaluation
// makes goes through Observe, which returns the observed state as text
// (first byte '1' present or '0' absent, then what was seen) and is
// recorded with its key, so that a fingerprint can later be checked by
// observing again. Reads reach the agent only through the context's facets
// and callbacks. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"

namespace engine {

enum class InputKind : uint8_t {
    File,             // key: path; "1<size> <mtime>" of a plain file
    Sha1,             // key: path; "1<hex digest>"
    OperatingSystem,  // "1<name>\n<release>"
    Setting,          // key: name; "1<value>"
    Processes,        // "1" and each name followed by "\n"
    ProcessByName,    // key: name
    CurrentSite,      // "1<name>"
    Sites,            // "1" and each name followed by "\n"
    Items,            // key: "all" or "relevant"; "1" and "<index> <id> <relevant>\n" per item
    Header,           // key: "<index>\n<field name>"; "1<value>"
    WakeOnLan,        // "1<cidr>"
    World,            // key: the world key; "1<value>"
    Action,           // key: "current", "active" or the id; "1<run count> <try count> <try start>"
    ActionLock,       // "1" and "1" locked or "0"
    Now,              // "1<microseconds> <local zone offset then>"
    ZoneOffset,       // key: an instant in microseconds; "1<local zone offset then>"
    ServerTime,       // "1<microseconds>"
    BootTime,         // "1<microseconds>", absent when unknown
    ClientVersion,    // "1<version>"
    CurrentUser,      // "1<name>", absent when nobody is logged in
    AppEvents,        // key: an application name; "1" and each usage event's time in microseconds followed by "\n"
    IpInterfaces,     // "1" and "<mac>,<cidr>,<address>,<loopback 1 or 0>\n" per interface address
    Adapters,         // "1" and "<address>,<mask>,<gateways separated by spaces>\n" per adapter
    Service,          // key: the service's name ("relay service"); "1" when it exists
};

struct Input {
    InputKind kind;
    std::string key;
    std::string observed;
};

// The test world file, in the client folder: lines "key=value". Beside the
// keys the "world" inspector reads, these keys stand in for the machine:
//   network.interfaces=<mac>,<cidr>,<address>,<loopback 1 or 0>;...
//       the IPv4 addresses of "ip interfaces of network" ("" for none); an
//       empty field is a property that does not exist
//   network.adapters=<address>,<mask>,<gateway> <gateway>...;...
//       "adapters of network", each with its gateways
//   services=<name>;...   the services that exist ("relay service",
//       "main gather service"); without the key none does
constexpr char cWorldFileName[] = "EngineWorld.txt";
constexpr char cWorldInterfacesKey[] = "network.interfaces";
constexpr char cWorldAdaptersKey[] = "network.adapters";
constexpr char cWorldServicesKey[] = "services";

// Observes the input. With useCaches, the world file and the operating
// system are read once until ClearCaches. Throws NoInspectorContext when the
// context lacks the facet or callback needed, and passes on what the
// agent's facets and callbacks throw (InspectorInterruption among them).
std::string Observe(InspectorContext* context, InputKind kind, const std::string& key, bool useCaches);

// Drops the cached world file and operating system facts.
void ClearCaches();

}  // namespace engine
