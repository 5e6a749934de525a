// ITListener: the agent's UDP command listener, owned by the I/O manager
// (built through the factory agent start-up installs) and driven on its
// thread. SKELETON: so far it holds no socket; the UDP listener work
// completes it.
#pragma once

#include <cstdint>

#include "uilink/UDPCommandListener.h"

class ITListener : public UDPCommandListener {
public:
    // Remembers the I/O manager; no socket yet.
    explicit ITListener(IOMan& manager);
    ~ITListener() override;
    ITListener(const ITListener&) = delete;
    ITListener& operator=(const ITListener&) = delete;

    bool ListenTo(uint16_t port, const ClientWOLForwardingParameters& parameters) override;
    void Shutdown() override;
    void GetPendingMessage() override;

    // The I/O manager the listener reports to.
    IOMan& Manager() const { return m_manager; }

private:
    IOMan& m_manager;
};
