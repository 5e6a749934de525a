// NetworkFacts: what the machine tells of its network, read fresh on each
// call, in the text forms the network inspectors observe. A function set;
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// One line "<mac>,<cidr>,<address>,<loopback>\n" per IPv4 address of an
// interface: the interface's hardware address as "aa:bb:cc:dd:ee:ff" (empty
// when it has none), its network as "a.b.c.d/n", the address, and "1" for a
// loopback interface or "0". Nothing when the interfaces cannot be read.
std::string ReadIpInterfaces();

// One line "<address>,<mask>,<gateways>\n" per interface with an IPv4
// address: its first address, that address's subnet mask, and the gateways
// the routing table names for the interface, separated by spaces.
std::string ReadAdapters();

// "a.b.c.d" of an IPv4 address in network byte order.
std::string DottedAddress(uint32_t networkOrder);

}  // namespace engine
