#include "transport/http/connection/PortRedirectionTunnel.h"

#include <cstring>
#include <string>

namespace {

constexpr char cPlainScheme[] = "http://";
constexpr size_t cPlainSchemeLength = sizeof cPlainScheme - 1;
// "http://", one character of host, ':' : anything shorter has no port.
constexpr size_t cShortestRewritable = 9;

bool EndsAuthority(char c) { return c == '/' || c == '?' || c == '#'; }

// The index of the ':' before the host's port in url, or length when the
// authority holds none. The authority ends at the first '/', '?' or '#', so
// a ':' in the path, query or fragment never counts; the host starts after
// the last '@' of the authority, so neither does one in user information.
size_t PortColon(const char* url, size_t length) {
    size_t authorityEnd = cPlainSchemeLength;
    while (authorityEnd < length && !EndsAuthority(url[authorityEnd])) ++authorityEnd;
    size_t hostStart = cPlainSchemeLength;
    for (size_t i = cPlainSchemeLength; i < authorityEnd; ++i)
        if (url[i] == '@') hostStart = i + 1;
    for (size_t i = hostStart; i < authorityEnd; ++i)
        if (url[i] == ':') return i;
    return length;
}

}  // namespace

Stringy PortRedirectionTunnel::Rewrite(const char* url) const {
    if (!m_enabled || !url) return Stringy(url);
    const size_t length = std::strlen(url);
    if (length < cShortestRewritable || std::strncmp(url, cPlainScheme, cPlainSchemeLength) != 0) return Stringy(url);
    const size_t colon = PortColon(url, length);
    if (colon + 1 >= length) return Stringy(url);
    size_t digitsEnd = colon + 1;
    // Accumulating stops once the value is past 32 bits, so a long run of
    // digits cannot wrap round to the source port.
    uint64_t port = 0;
    while (digitsEnd < length && url[digitsEnd] >= '0' && url[digitsEnd] <= '9') {
        if (port <= UINT32_MAX) port = port * 10 + static_cast<uint64_t>(url[digitsEnd] - '0');
        ++digitsEnd;
    }
    if (digitsEnd >= length || port != m_sourcePort) return Stringy(url);
    std::string result = "https://";
    result.append(url + cPlainSchemeLength, colon + 1 - cPlainSchemeLength);
    result += std::to_string(m_destinationPort);
    result.append(url + digitsEnd);
    return Stringy(result.c_str());
}
