// HostLookup: how the HTTP request workers turn a host name into an IPv4
// address. Production code uses the platform resolver through GetHostByName
// (2048-byte work buffer, AF_INET entries with 4-byte addresses only); tests
// replace the function, for example with one that blocks, through a
// HostLookupOverride. Replace it only while no exchange runs.
#pragma once

#include <netinet/in.h>

// Resolves name; false when it does not resolve to an IPv4 address.
using HostLookupFunction = bool (*)(const char* name, in_addr& address);

struct HostLookup {
    static HostLookupFunction& The();
    static bool Real(const char* name, in_addr& address);
};

// Scope guard for tests: puts the function back when it goes.
class HostLookupOverride {
public:
    explicit HostLookupOverride(HostLookupFunction replacement) : m_saved(HostLookup::The()) {
        HostLookup::The() = replacement;
    }
    ~HostLookupOverride() { HostLookup::The() = m_saved; }
    HostLookupOverride(const HostLookupOverride&) = delete;
    HostLookupOverride& operator=(const HostLookupOverride&) = delete;

private:
    HostLookupFunction m_saved;
};
