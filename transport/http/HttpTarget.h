// The parts of an "http://" or "https://" URL that an exchange needs: TLS or
// not, the port (the service's from the system's services list, else 80 or
// 443, unless the URL names one from 1 to 65535), the host as written and the
// path with its query ("/" when there is none). The scheme is matched in lower
// case only; nothing is percent-decoded. A pure function; any thread.
#pragma once

#include <cstdint>
#include <string>

struct HttpTarget {
    bool useTls = false;
    uint16_t port = 0;
    std::string host;
    std::string path;
};

enum class HttpTargetParse { cParsed, cEmpty, cBadScheme };

// Fills target from url; cEmpty for a null or empty url, cBadScheme for any
// other scheme (target then unchanged).
HttpTargetParse ParseHttpTarget(const char* url, HttpTarget& target);
