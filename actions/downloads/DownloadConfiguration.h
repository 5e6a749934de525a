// DownloadConfiguration: where the files of one action are fetched from (the
// mirror chosen by the relay availability query, or the files' own URLs)
// and the proxy credentials for the fetch. A plain value: the action's record
// owns one, and the download job keeps its own copy, so later changes do not
// reach a running job; one thread at a time per object.
//
// The process-wide port-redirection tunnel, through which every source URL
// passes, is static here: written once by start-up on the main thread
// before any download, read by download job threads afterwards; not locked.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"
#include "transport/http/connection/PortRedirectionTunnel.h"

class DownloadConfiguration {
public:
    // The files' own URLs, one source each, no proxy.
    DownloadConfiguration() = default;

    // The mirror holding the action's files under "<url>/<id>/"; an empty
    // url with id 0 selects the files' own URLs. One source per file.
    void SetMirrorUrl(const Stringy& url, uint64_t id);
    const Stringy& GetMirrorUrl() const { return m_mirrorUrl; }
    uint64_t GetMirrorId() const { return m_mirrorId; }
    bool IsSingleSource() const { return m_singleSource; }

    // Starts handing out the sources of the next file.
    void ResetSourceList() { m_sourceCursor = 0; }
    // The next source of file number fileNumber (its position in the list
    // counted from 1) whose own URL is url: "<mirror>/<id>/<fileNumber>", or
    // url without a mirror, through the tunnel's rewrite. True with it in
    // out; false, out unchanged, once the one source was handed out since
    // the last ResetSourceList. The digest and its type do not choose among
    // sources while there is one per file. Throws std::bad_alloc.
    bool GetNextSource(Stringy& out, uint32_t fileNumber, const Stringy& url, const Stringy& hash,
                       const Stringy& hashType);

    // The proxy for the fetch; an empty server means none.
    void SetProxy(const Stringy& user, const Stringy& password, const Stringy& server, uint16_t port);
    const Stringy& GetProxyUser() const { return m_proxyUser; }
    const Stringy& GetProxyPassword() const { return m_proxyPassword; }
    const Stringy& GetProxyServer() const { return m_proxyServer; }
    uint16_t GetProxyPort() const { return m_proxyPort; }

    // Both ports non-zero turn the tunnel on; otherwise it is off and both
    // ports are cleared.
    static void SetPortRedirectionTunnel(uint32_t sourcePort, uint32_t destinationPort) {
        s_tunnel.Set(sourcePort, destinationPort);
    }

    static bool TunnelEnabled() { return s_tunnel.Enabled(); }
    static uint32_t TunnelSourcePort() { return s_tunnel.SourcePort(); }
    static uint32_t TunnelDestinationPort() { return s_tunnel.DestinationPort(); }

private:
    static PortRedirectionTunnel s_tunnel;

    bool m_singleSource = true;
    Stringy m_mirrorUrl;
    uint64_t m_mirrorId = 0;
    uint32_t m_sourceCursor = 0;  // sources handed out since ResetSourceList
    Stringy m_proxyUser;
    Stringy m_proxyPassword;
    Stringy m_proxyServer;
    uint16_t m_proxyPort = 0;
};
