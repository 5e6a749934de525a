#include "transport/http/HttpTarget.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

namespace {

constexpr unsigned long cHighestPort = 65535;

int ServicePort(const char* service, int fallback) {
    servent entry{};
    char buffer[1024];
    servent* found = nullptr;
    if (getservbyname_r(service, "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found) {
        return ntohs(static_cast<uint16_t>(found->s_port));
    }
    return fallback;
}

}  // namespace

HttpTargetParse ParseHttpTarget(const char* url, HttpTarget& target) {
    if (!url || !*url) return HttpTargetParse::cEmpty;
    HttpTarget parsed;
    const char* rest;
    if (std::strncmp(url, "http://", 7) == 0) {
        rest = url + 7;
        parsed.port = static_cast<uint16_t>(ServicePort("http", 80));
    } else if (std::strncmp(url, "https://", 8) == 0) {
        rest = url + 8;
        parsed.useTls = true;
        parsed.port = static_cast<uint16_t>(ServicePort("https", 443));
    } else {
        return HttpTargetParse::cBadScheme;
    }
    const char* slash = std::strchr(rest, '/');
    std::string hostPart = slash ? std::string(rest, slash) : std::string(rest);
    parsed.path = slash ? std::string(slash) : std::string("/");
    size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        unsigned long port = 0;
        for (size_t i = colon + 1;
             i < hostPart.size() && hostPart[i] >= '0' && hostPart[i] <= '9' && port <= cHighestPort; ++i) {
            port = port * 10 + static_cast<unsigned long>(hostPart[i] - '0');
        }
        if (port >= 1 && port <= cHighestPort) parsed.port = static_cast<uint16_t>(port);
        hostPart.resize(colon);
    }
    parsed.host = hostPart;
    target = std::move(parsed);
    return HttpTargetParse::cParsed;
}
