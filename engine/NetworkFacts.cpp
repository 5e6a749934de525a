#include "engine/NetworkFacts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace engine {

namespace {

struct AddressEntry {
    std::string name;
    uint32_t address;  // network order
    uint32_t mask;     // network order
    bool loopback;
};

// The interfaces' IPv4 addresses in the order the system lists them, and
// each interface's hardware address.
void ReadInterfaceTable(std::vector<AddressEntry>& addresses, std::map<std::string, std::string>& macs) {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return;
    for (struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !entry->ifa_name) continue;
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
            std::string mac;
            for (unsigned i = 0; i < link->sll_halen && i < sizeof link->sll_addr; ++i) {
                char part[4];
                std::snprintf(part, sizeof part, i == 0 ? "%02x" : ":%02x", link->sll_addr[i]);
                mac += part;
            }
            macs[entry->ifa_name] = mac;
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            AddressEntry address;
            address.name = entry->ifa_name;
            address.address = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
            address.mask = entry->ifa_netmask
                               ? reinterpret_cast<const struct sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr
                               : 0;
            address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
            addresses.push_back(address);
        }
    }
    freeifaddrs(list);
}

// The gateways of each interface from the kernel's routing table, whose
// addresses are hexadecimal in network order.
std::map<std::string, std::string> ReadGateways() {
    std::map<std::string, std::string> gateways;
    std::ifstream table("/proc/net/route");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name;
        unsigned long destination = 0, gateway = 0, flags = 0;
        if (!(fields >> name >> std::hex >> destination >> gateway >> flags)) continue;
        if (gateway == 0 || !(flags & RTF_GATEWAY) || !(flags & RTF_UP)) continue;
        std::string& text = gateways[name];
        const std::string dotted = DottedAddress(static_cast<uint32_t>(gateway));
        if ((" " + text + " ").find(" " + dotted + " ") != std::string::npos) continue;
        if (!text.empty()) text += ' ';
        text += dotted;
    }
    return gateways;
}

}  // namespace

std::string DottedAddress(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    struct in_addr address = {networkOrder};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string ReadIpInterfaces() {
    std::vector<AddressEntry> addresses;
    std::map<std::string, std::string> macs;
    ReadInterfaceTable(addresses, macs);
    std::string lines;
    for (const AddressEntry& entry : addresses) {
        const int prefix = std::popcount(entry.mask);
        // An address with a label ("eth0:1") belongs to the interface before
        // the colon.
        auto mac = macs.find(entry.name);
        if (mac == macs.end()) mac = macs.find(entry.name.substr(0, entry.name.find(':')));
        lines += (mac == macs.end() ? std::string() : mac->second) + "," + DottedAddress(entry.address & entry.mask) + "/" + std::to_string(prefix) +
                 "," + DottedAddress(entry.address) + "," + (entry.loopback ? "1" : "0") + "\n";
    }
    return lines;
}

std::string ReadAdapters() {
    std::vector<AddressEntry> addresses;
    std::map<std::string, std::string> macs;
    ReadInterfaceTable(addresses, macs);
    const std::map<std::string, std::string> gateways = ReadGateways();
    std::string lines;
    std::map<std::string, bool> seen;
    for (const AddressEntry& entry : addresses) {
        if (seen[entry.name]) continue;
        seen[entry.name] = true;
        auto found = gateways.find(entry.name);
        lines += DottedAddress(entry.address) + "," + DottedAddress(entry.mask) + "," +
                 (found == gateways.end() ? "" : found->second) + "\n";
    }
    return lines;
}

}  // namespace engine
