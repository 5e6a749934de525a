#include "transport/http/messages/HttpTarget.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/lifetime/ProcessWide.h"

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

// A byte that would end or split a line of the request where the URL's text
// is written: a control byte, the space, DEL. Bytes above DEL split nothing
// and go out as they are.
bool BreaksRequestLine(unsigned char c) { return c < 0x21 || c == 0x7F; }

bool HasLineBreakingByte(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (BreaksRequestLine(static_cast<unsigned char>(*p))) return true;
    }
    return false;
}

// What a host written into "Host:", an absolute URI or a CONNECT line may
// hold: the characters of a registered name, which also spell a dotted IPv4
// address.
const ByteSet& HostCharacters() {
    static ProcessWide<const ByteSet> set{ByteSet(Ascii::Alphanumeric()).Add(ConstData("-._"))};
    return *set;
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
    // The port's text too: garbage after its digits is ignored below, but a
    // line break there is no URL anyone meant.
    if (HasLineBreakingByte(rest)) return HttpTargetParse::cBadHostOrPath;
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
    if (!HostCharacters().ContainsAll(ConstData(hostPart))) return HttpTargetParse::cBadHostOrPath;
    parsed.host = hostPart;
    target = std::move(parsed);
    return HttpTargetParse::cParsed;
}
