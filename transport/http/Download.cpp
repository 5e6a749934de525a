#include "transport/http/Download.h"

#include <cstring>
#include <string>

PortRedirectionTunnel Download::s_tunnel;

Stringy Download::RedirectURL(const char* url) {
    if (!url || !s_tunnel.Enabled()) return Stringy(url);
    const size_t length = std::strlen(url);
    static constexpr char cPrefix[] = "http://";
    const size_t prefixLength = sizeof cPrefix - 1;
    if (length < 9 || std::strncmp(url, cPrefix, prefixLength) != 0) return Stringy(url);
    size_t colon = prefixLength;
    while (colon < length && url[colon] != ':' && url[colon] != '/') ++colon;
    if (colon >= length || url[colon] != ':') return Stringy(url);
    size_t digitsEnd = colon + 1;
    uint64_t port = 0;
    while (digitsEnd < length && url[digitsEnd] >= '0' && url[digitsEnd] <= '9') {
        if (port <= 0xFFFFFFFFull) port = port * 10 + static_cast<uint64_t>(url[digitsEnd] - '0');
        ++digitsEnd;
    }
    // Digits, then at least one further character.
    if (digitsEnd == colon + 1 || digitsEnd >= length) return Stringy(url);
    if (port != s_tunnel.SourcePort()) return Stringy(url);
    std::string result = "https://";
    result.append(url + prefixLength, colon + 1 - prefixLength);
    result += std::to_string(s_tunnel.DestinationPort());
    result.append(url + digitsEnd);
    return Stringy(result.c_str());
}

Download::Download(const char* url, const char* postFile) : m_url(RedirectURL(url)), m_postFile(postFile) {
    m_socket = std::make_unique<DownloadSock>(m_url.CString(), postFile ? m_postFile.CString() : nullptr);
}

TransportStatus Download::DoDownload(const FileLocation& target, int& reserved, bool directory,
                                     HeaderHandler& headers, AuthenticationHandler& credentials,
                                     ProgressCallback progress, MessageCallback message, StopFunction stop) {
    if (!m_socket) return TransportStatus(cTransportInvalidURL, m_url);
    return m_socket->DoDownload(target.FullPathName(), reserved, directory, headers, credentials, progress, message,
                                stop);
}
