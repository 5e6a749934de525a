// AuthenticationHandler: the credentials of one caller's HTTP exchanges
// (registration, command polling, relay queries, downloads, uploads): proxy
// and server user names and passwords, the proxy, and the last proxy
// authorisation that was accepted. Owned by its caller and used by one
// transfer at a time.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

class AuthenticationHandler {
public:
    Stringy proxyUser;
    Stringy proxyPassword;
    Stringy serverUser;
    Stringy serverPassword;
    // Empty: no proxy.
    Stringy proxyServer;
    uint16_t proxyPort = 0;
    // Sent unasked with later requests once a request with it was answered 200.
    Stringy proxyAuthorization;
};
