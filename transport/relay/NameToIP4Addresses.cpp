#include "transport/relay/NameToIP4Addresses.h"

#include <netdb.h>
#include <sys/socket.h>

#include <string>

#include "foundation/bytes/ByteOrder.h"

namespace UnixPlatform {

namespace {

constexpr int cIP4AddressLength = 4;

}  // namespace

std::vector<IPAddress> NameToIP4Addresses(ConstCString name) {
    std::string text(name.Text());
    size_t firstDot = text.find('.');
    if (firstDot != std::string::npos && firstDot + 1 == text.size()) text.erase(firstDot);
    std::vector<IPAddress> addresses;
    const hostent* found = gethostbyname(text.c_str());
    if (!found || found->h_addrtype != AF_INET || found->h_length != cIP4AddressLength) return addresses;
    for (char** entry = found->h_addr_list; *entry; ++entry) {
        IPAddress address = 0;
        ConstData(*entry, cIP4AddressLength) >> BigEndian<4>(address);
        addresses.push_back(address);
    }
    return addresses;
}

}  // namespace UnixPlatform
