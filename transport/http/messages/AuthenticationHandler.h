// AuthenticationHandler: the credentials of one caller's HTTP exchanges
// (registration, command polling, relay queries, downloads, uploads): proxy
// and server user names and passwords, the proxy, and the last proxy
// authorisation that was accepted. It answers Basic challenges of servers
// (401) and proxies (407). Owned by its caller and used by one transfer at a
// time; nothing here is locked.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

class AuthenticationHandler {
public:
    // Stores all six values and clears the stored proxy authorisation, except
    // when proxy user, proxy password and proxy server are all non-empty and
    // equal, with the port, to the stored ones: then nothing changes (the
    // server credentials included). Null texts count as empty.
    void Set(const char* proxyUser, const char* proxyPassword, const char* serverUser, const char* serverPassword,
             const char* proxyServer, uint16_t proxyPort);

    // Answers a challenge (the value of a www-authenticate or
    // proxy-authenticate header) with "Basic " and the Base64 of user ':'
    // password: the proxy's credentials for status 407, the server's for any
    // other. Writes at most size-1 characters and a NUL into out, and the
    // challenge's realm (after "realm=", up to ',', quotes kept) into realm.
    // False, out unspecified, when mayAnswer is false, the challenge or out is
    // missing, the challenge names no Basic scheme, user or password is empty,
    // or the value does not fit. host and path are not used by Basic.
    bool GetAuthorization(const char* challenge, const char* host, const char* path, char* out, int outSize,
                          char* realm, int realmSize, bool mayAnswer, int httpStatus) const;

    // "Basic " and the Base64 (RFC 4648, bytes taken unsigned) of user ':'
    // password into out, NUL-terminated. False when out is null, user and
    // password together are 254 bytes or more, or the value does not fit in
    // outSize bytes with its NUL.
    bool EncodeBasicAuthorization(char* out, int outSize, const char* user, const char* password) const;

    Stringy proxyUser;
    Stringy proxyPassword;
    Stringy serverUser;
    Stringy serverPassword;
    // Empty: no proxy.
    Stringy proxyServer;
    uint16_t proxyPort = 0;
    // Sent unasked with later requests to the proxy once a request with it
    // was answered 200.
    Stringy proxyAuthorization;
};
