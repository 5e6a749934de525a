// UDPCommandListener: what the I/O manager drives of the agent's UDP command
// listener. The listener itself lives with the agent's commands, above this
// link; the I/O manager builds its one listener through
// CommandListenerHooks::MakeCommandListener, which agent start-up fills in
// (by default none: the I/O manager runs without a listener). All three operations run on the I/O manager's thread; none
// throws.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/control/ClientWOLForwardingParameters.h"

class IOMan;

class UDPCommandListener {
public:
    virtual ~UDPCommandListener() = default;

    // Closes any socket, then opens and binds one on port with these
    // forwarding parameters; whether a socket is open afterwards.
    virtual bool ListenTo(uint16_t port, const ClientWOLForwardingParameters& parameters) = 0;
    // Closes the socket, if any.
    virtual void Shutdown() = 0;
    // One receive-and-forward step, on every cycle of the I/O manager.
    virtual void GetPendingMessage() = 0;

    // What the I/O manager waits for between two steps: the descriptor
    // whose input makes a step due (-1: none, no socket or the input waits
    // for a later step), and the most milliseconds until a step is due
    // whatever comes in (cNoStepDue: only input makes one due).
    static constexpr uint32_t cNoStepDue = UINT32_MAX;
    virtual int WaitDescriptor() const { return -1; }
    virtual uint32_t StepDueMilliseconds() const { return cNoStepDue; }
};
