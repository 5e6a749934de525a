// PortRedirectionTunnel: one port-redirection tunnel setting (connections to
// the source port are sent to the destination port over TLS) and the rewrite
// of plain-HTTP URLs it implies. A plain value; its owner decides who may
// write it and when. Rewrite only reads it, so any thread may call it while
// nobody writes.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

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

    // The URL a transfer of url goes to. While the tunnel is on,
    // "http://<host>:<source port><rest>" becomes
    // "https://<host>:<destination port><rest>", where rest is at least one
    // character. Everything else comes back unchanged: the tunnel off, a
    // null url (the bufferless string) or one shorter than 9 bytes, another
    // scheme (upper-case "HTTP://" included), no port before the end of the
    // authority (the first '/', '?' or '#'), nothing after the port, a port
    // that is not the source port (no digits read as 0; a run of digits
    // beyond 32 bits matches no port). The port is the one of the host: a
    // ':' in user information before an '@' is not taken for it. Throws
    // std::bad_alloc when memory runs out.
    Stringy Rewrite(const char* url) const;

private:
    bool m_enabled = false;
    uint32_t m_sourcePort = 0;
    uint32_t m_destinationPort = 0;
};
