#include "transport/http/requests/Download.h"

PortRedirectionTunnel Download::s_tunnel;

Stringy Download::RedirectURL(const char* url) { return s_tunnel.Rewrite(url); }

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
