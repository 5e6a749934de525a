// MACAddressToText: a MAC address as the forwarding log lines show it, six
// bytes first byte first, two lower-case hexadecimal digits each, joined by
// "-" ("00-1a-2b-3c-4d-5e"). A pure function; any thread; throws nothing.
#pragma once

#include "foundation/strings/USAsciiStringOfCapacity.h"
#include "runtime/options/WakeOnLANAdapterInfo.h"

// Only the low 48 bits are shown.
USAsciiStringOfCapacity<17> MACAddressToText(MACAddress mac);
