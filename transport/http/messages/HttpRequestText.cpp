#include "transport/http/messages/HttpRequestText.h"

#include <arpa/inet.h>

#include <string>

#include "transport/http/messages/HeaderHandler.h"
#include "foundation/strings/Stringy.h"

namespace {

constexpr const char* cEndOfLine = "\r\n";

bool IsEmpty(const char* text) { return !text || !*text; }

std::string RequestLine(const RequestTextParts& parts) {
    std::string host = parts.host;
    std::string port = std::to_string(parts.port);
    std::string method = parts.method;
    if (!parts.usesProxy) return method + " " + parts.path + " HTTP/1.0" + cEndOfLine;
    if (parts.tunnel) return "CONNECT " + host + ":" + port + " HTTP/1.0" + cEndOfLine;
    uint16_t defaultPort = parts.useTls ? 443 : 80;
    std::string origin = std::string(parts.useTls ? "https://" : "http://") + host;
    if (parts.port != defaultPort) origin += ":" + port;
    return method + " " + origin + parts.path + " HTTP/1.0" + cEndOfLine;
}

}  // namespace

bool IsLoopbackHost(const char* host) {
    in_addr address{};
    if (IsEmpty(host) || inet_pton(AF_INET, host, &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

bool ExchangeUsesProxy(const char* proxyServer, const char* host) {
    return !IsEmpty(proxyServer) && !IsLoopbackHost(host);
}

std::string BuildRequestText(const RequestTextParts& parts) {
    std::string text = RequestLine(parts);
    text += parts.usesProxy ? "Proxy-Connection: Keep-Alive" : "Connection: Keep-Alive";
    text += cEndOfLine;
    if (parts.contentLength) text += "Content-Length: " + std::to_string(*parts.contentLength) + cEndOfLine;
    text += std::string("Host: ") + parts.host + cEndOfLine;
    text += std::string("Accept: */*") + cEndOfLine;
    if (!IsEmpty(parts.authorization)) text += std::string("Authorization: ") + parts.authorization + cEndOfLine;
    // Only the proxy may see its credentials: requests inside a tunnel go to
    // the origin server, direct requests never pass the proxy.
    bool addressedToProxy = parts.usesProxy && (parts.tunnel || !parts.useTls);
    if (addressedToProxy && !IsEmpty(parts.proxyAuthorization)) {
        text += std::string("Proxy-Authorization: ") + parts.proxyAuthorization + cEndOfLine;
    }
    if (parts.headers) {
        Stringy lines;
        parts.headers->ProcessRequestHeader(lines);
        text += lines.CString();
    }
    text += cEndOfLine;
    return text;
}
