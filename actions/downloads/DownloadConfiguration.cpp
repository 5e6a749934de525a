#include "actions/downloads/DownloadConfiguration.h"

#include <string>

PortRedirectionTunnel DownloadConfiguration::s_tunnel;

void DownloadConfiguration::SetMirrorUrl(const Stringy& url, uint64_t id) {
    m_mirrorUrl = url;
    m_mirrorId = id;
    m_singleSource = true;
}

bool DownloadConfiguration::GetNextSource(Stringy& out, uint32_t fileNumber, const Stringy& url,
                                          const Stringy& /*hash*/, const Stringy& /*hashType*/) {
    if (m_sourceCursor != 0) return false;
    m_sourceCursor = 1;
    if (m_mirrorUrl.IsEmpty()) {
        out = s_tunnel.Rewrite(url.CString());
        return true;
    }
    const std::string candidate =
        std::string(m_mirrorUrl.CString()) + "/" + std::to_string(m_mirrorId) + "/" + std::to_string(fileNumber);
    out = s_tunnel.Rewrite(candidate.c_str());
    return true;
}

void DownloadConfiguration::SetProxy(const Stringy& user, const Stringy& password, const Stringy& server,
                                     uint16_t port) {
    m_proxyUser = user;
    m_proxyPassword = password;
    m_proxyServer = server;
    m_proxyPort = port;
}
