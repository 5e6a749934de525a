// PortRedirectionTunnel: one port-redirection tunnel setting (connections to
// the source port are sent to the destination port over TLS). A plain value;
// its owner decides who may write it and when.
#pragma once

#include <cstdint>

class PortRedirectionTunnel {
public:
    // Both ports non-zero turn the tunnel on; otherwise it is off and both
    // ports are cleared. Throws nothing.
    void Set(uint32_t sourcePort, uint32_t destinationPort) {
        m_enabled = sourcePort != 0 && destinationPort != 0;
        m_sourcePort = m_enabled ? sourcePort : 0;
        m_destinationPort = m_enabled ? destinationPort : 0;
    }

    bool Enabled() const { return m_enabled; }
    uint32_t SourcePort() const { return m_sourcePort; }
    uint32_t DestinationPort() const { return m_destinationPort; }

private:
    bool m_enabled = false;
    uint32_t m_sourcePort = 0;
    uint32_t m_destinationPort = 0;
};
