// The parts of an "http://" or "https://" URL that an exchange needs: TLS or
// not, the port (the service's from the system's services list, else 80 or
// 443, unless the URL names one from 1 to 65535), the host as written and the
// path with its query ("/" when there is none). The scheme is matched in lower
// case only; nothing is percent-decoded. A pure function; any thread.
//
// Both HTTP clients take host, port and path from here and nowhere else, and
// write host and path into the request as they are (request line, "Host:",
// a proxy's absolute URI, CONNECT). So this is where a URL that would change
// the request's lines is refused: download and gather URLs come from content
// and relay answers, which we do not control.
#pragma once

#include <cstdint>
#include <string>

struct HttpTarget {
    bool useTls = false;
    uint16_t port = 0;
    std::string host;
    std::string path;
};

enum class HttpTargetParse { cParsed, cEmpty, cBadScheme, cBadHostOrPath };

// Fills target from url; cEmpty for a null or empty url, cBadScheme for any
// other scheme, cBadHostOrPath when anything after the scheme (host, port,
// path or query) holds a byte below 0x21 (the controls and the space) or DEL,
// or when the host holds anything but letters, digits, '-', '.' and '_' (a
// registered name or a dotted IPv4 address); target is then unchanged. The
// first ':' of the authority starts the port and the clients speak IPv4
// only, so there are no bracketed IPv6 literals here: their '[' is refused.
// An empty host passes; it names no server, which the clients report as
// they always did.
// Percent-encoded bytes ("%0D%0A") are three printable bytes each and pass.
HttpTargetParse ParseHttpTarget(const char* url, HttpTarget& target);
