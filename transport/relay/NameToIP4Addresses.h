// All IPv4 addresses of a host name, through the platform's resolver (no DNS
// traffic of our own). Uses the resolver's shared result storage: relay
// selection's thread only.
#pragma once

#include <vector>

#include "foundation/strings/ConstCString.h"
#include "transport/relay/IPAddress.h"

namespace UnixPlatform {

// The addresses in the resolver's order; empty when the name does not
// resolve to IPv4 addresses. A single-label name with a final dot ("relay.")
// is looked up without the dot, so the search domains apply. Never throws
// but std::bad_alloc.
std::vector<IPAddress> NameToIP4Addresses(ConstCString name);

}  // namespace UnixPlatform
