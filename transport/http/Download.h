// Download: one HTTP transfer of the download module. So far only the
// process-wide port-redirection tunnel setting lives here: written once by
// the agent's start-up on the main thread before any transfer, read when a
// transfer is built; not locked.
#pragma once

#include <cstdint>

#include "transport/http/PortRedirectionTunnel.h"

class Download {
public:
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
};
