#include "transport/http/connection/HostLookup.h"

#include <cstring>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/network/GetHostByName.h"

namespace {

constexpr uint32_t cLookupBufferSize = 2048;

}  // namespace

HostLookupFunction& HostLookup::The() {
    static ProcessWide<HostLookupFunction> function{&HostLookup::Real};
    return *function;
}

bool HostLookup::Real(const char* name, in_addr& address) {
    hostent entry;
    char buffer[cLookupBufferSize];
    hostent* found = GetHostByName(name, entry, buffer, cLookupBufferSize);
    if (!found || found->h_addrtype != AF_INET || found->h_length != 4 || !found->h_addr_list[0]) return false;
    std::memcpy(&address, found->h_addr_list[0], 4);
    return true;
}
