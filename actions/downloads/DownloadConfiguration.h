// DownloadConfiguration: the settings of the action download manager. So far
// its port-redirection tunnel: written once by start-up on the main thread
// before any download; not locked.
#pragma once

#include <cstdint>

#include "transport/http/PortRedirectionTunnel.h"

class DownloadConfiguration {
public:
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
};
