// The request text of one exchange of the request-style HTTP client, and the
// proxy rule both HTTP clients follow. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

class HeaderHandler;

// The most a request line may need: host and path plus 100 must stay below it.
constexpr size_t cMaxRequestLine = 4096;

// True when the whole host is a dotted IPv4 address of the loopback network
// 127.0.0.0/8 ("127.0.0.1", "127.0.0.15"; not "127.0.0.1.example").
bool IsLoopbackHost(const char* host);
// An exchange goes through the proxy when one is named and the host is not loopback.
bool ExchangeUsesProxy(const char* proxyServer, const char* host);

// host and path are written as they are: they must be those of a target
// ParseHttpTarget accepted, which holds no byte that could end a line.
struct RequestTextParts {
    const char* method;  // "GET" or "POST"
    const char* host;
    uint16_t port;
    const char* path;
    bool useTls;
    bool tunnel;
    bool usesProxy;
    // POST only: the body's length; nullptr for GET.
    const uint64_t* contentLength;
    const char* authorization;
    const char* proxyAuthorization;
    HeaderHandler* headers;
};

// The request line in its direct, absolute-URI or CONNECT form, then
// "Content-Length: " (POST), "Host: " (never the port), "Accept: */*",
// "Authorization: ", "Proxy-Authorization: " (only on requests the proxy
// itself reads: CONNECT, and plain-HTTP requests through it; never on direct
// requests or inside a tunnel), the handler's lines and the empty line.
// Throws what the handler throws.
std::string BuildRequestText(const RequestTextParts& parts);
