#include "transport/relay/NameToIP4Addresses.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>
#include <string>

namespace {

// Large enough for a host with many addresses and aliases.
constexpr size_t cLookupBufferSize = 16384;

}  // namespace

namespace UnixPlatform {

std::vector<IPAddress> NameToIP4Addresses(ConstCString name) {
    std::string text = name.Text();
    size_t firstDot = text.find('.');
    if (firstDot != std::string::npos && firstDot + 1 == text.size()) text.erase(firstDot);
    std::vector<IPAddress> addresses;
    hostent entry{};
    std::vector<char> buffer(cLookupBufferSize);
    hostent* found = nullptr;
    int error = 0;
    if (gethostbyname_r(text.c_str(), &entry, buffer.data(), buffer.size(), &found, &error) != 0 || !found) {
        return addresses;
    }
    if (found->h_addrtype != AF_INET || found->h_length != 4) return addresses;
    for (char** address = found->h_addr_list; *address; ++address) {
        uint32_t networkOrder;
        std::memcpy(&networkOrder, *address, 4);
        addresses.push_back(ntohl(networkOrder));
    }
    return addresses;
}

void DomainNameQuery(ConstData, Buffer&) {}

void DomainNameQuery(ConstData, uint16_t, uint16_t, Buffer&) {}

}  // namespace UnixPlatform
