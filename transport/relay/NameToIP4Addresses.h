// The resolver services of relay lists: every IPv4 address of a host name
// (NameToIP4Addresses), and the DNS queries this platform does not make
// (DomainNameQuery). The lookup uses the reentrant resolver, so any thread
// may call it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/ConstCString.h"
#include "runtime/network/IPAddress.h"

namespace UnixPlatform {

// Every address of the name's AF_INET entry in resolver order, first octet
// most significant; empty when it does not resolve. A name whose only '.' is
// its last character ("relay.") is looked up without it, so the search
// domains apply; a longer name keeps a final dot. Throws std::bad_alloc.
std::vector<IPAddress> NameToIP4Addresses(ConstCString name);

// No DNS traffic is sent from this platform: both return at once and leave
// out untouched. Nothing calls them.
void DomainNameQuery(ConstData name, Buffer& out);
void DomainNameQuery(ConstData name, uint16_t type, uint16_t queryClass, Buffer& out);

}  // namespace UnixPlatform
