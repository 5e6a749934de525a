// Download: one transfer of the request-style client, owned by its creator:
// the URL after the port-redirection rewrite and the socket worker over it.
// The process-wide port-redirection tunnel setting also lives here: written
// once by the agent's start-up on the main thread before any transfer, read
// when a transfer is built; not locked.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "transport/http/requests/DownloadSock.h"
#include "transport/http/connection/PortRedirectionTunnel.h"

class Download {
public:
    // A GET of url.
    explicit Download(const char* url) : Download(url, nullptr) {}
    // A POST of the bytes of postFile to url (null postFile: a GET).
    Download(const char* url, const char* postFile);
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Code 2 with the URL when there is no worker; else the worker's status
    // for the target's full path.
    TransportStatus DoDownload(const FileLocation& target, int& reserved, bool directory, HeaderHandler& headers,
                               AuthenticationHandler& credentials, ProgressCallback progress,
                               MessageCallback message, StopFunction stop);

    // The URL after the rewrite.
    const Stringy& URLText() const { return m_url; }

    // The process-wide tunnel's rewrite of url (PortRedirectionTunnel::Rewrite).
    static Stringy RedirectURL(const char* url);

    // Both ports non-zero turn the tunnel on (connections to sourcePort are
    // sent to destinationPort over TLS); otherwise it is off and both ports
    // are cleared.
    static void SetPortRedirectionTunnel(uint32_t sourcePort, uint32_t destinationPort) {
        s_tunnel.Set(sourcePort, destinationPort);
    }

    static bool TunnelEnabled() { return s_tunnel.Enabled(); }
    static uint32_t TunnelSourcePort() { return s_tunnel.SourcePort(); }
    static uint32_t TunnelDestinationPort() { return s_tunnel.DestinationPort(); }

private:
    static PortRedirectionTunnel s_tunnel;

    Stringy m_url;
    Stringy m_postFile;
    std::unique_ptr<DownloadSock> m_socket;
};
