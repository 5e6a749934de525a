// ITListener: the agent's UDP command listener. It owns the listen socket
// (non-blocking, bound on every local address), the reader of its datagrams
// with the window of recent message ids, and wake-on-LAN forwarding (the
// table, its logger and the send bursts). The I/O manager builds its one
// listener through the factory agent start-up installs and drives it on its
// thread: a listen configuration becomes ListenTo, and every cycle calls
// GetPendingMessage, which reads what is waiting (at most 64 datagrams, so a
// flood cannot hold the I/O manager's cycle) and sends the magic packets that
// are due. Between steps the I/O manager waits on the socket; a step that
// used its whole budget, and forwarding's timers, have the next step come
// after the I/O manager's former cycle (IOMan::cCycleSleepMsec) instead.
// Accepted commands and the listener's lines go to the I/O manager.
// Nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>

#include "agent/commands/CommandDatagramReader.h"
#include "agent/commands/ListenerErrorState.h"
#include "agent/commands/WOLActivityLogger.h"
#include "agent/commands/WOLActivityTable.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "runtime/files/FileDescriptor.h"
#include "uilink/UDPCommandListener.h"

class ITListener : public UDPCommandListener {
public:
    // Datagrams are read into this many bytes; a longer one is dropped.
    static constexpr uint32_t cReceiveBufferLength = 512;
    // The most datagrams one step reads; the rest wait for the next cycle.
    static constexpr uint32_t cDatagramsPerStep = 64;

    // Remembers the I/O manager; no socket yet. The steps' time is the
    // process's wall clock to the microsecond (Instant::PreciseNow).
    explicit ITListener(IOMan& manager);
    ~ITListener() override;
    ITListener(const ITListener&) = delete;
    ITListener& operator=(const ITListener&) = delete;

    // Closes any socket, opens and binds one on port, applies the
    // forwarding parameters; whether a socket is open.
    bool ListenTo(uint16_t port, const ClientWOLForwardingParameters& parameters) override;
    void Shutdown() override;
    void GetPendingMessage() override;
    int WaitDescriptor() const override;
    uint32_t StepDueMilliseconds() const override;

    // Forwarding on, kept (nothing changed) or rebuilt empty; or off.
    void InitializeWakeOnLan(const ClientWOLForwardingParameters& parameters);
    // Reads waiting datagrams within the step's budget; false only on a
    // receive error (or without a socket).
    bool ProcessInputUDPMessages(const Instant& now);

    bool IsListening() const { return m_socket.IsOpen(); }
    uint16_t Port() const { return m_port; }
    ListenerState State() const { return m_errorState.State(); }
    const WOLActivityTable& Table() const { return m_table; }
    const CommandDatagramReader& Reader() const { return m_reader; }

    // The I/O manager the listener reports to.
    IOMan& Manager() const { return m_manager; }

private:
    void SetupListener();
    void ShutdownListener();
    void Fail(ListenerState state);
    void Log(const char* text);
    void SendBurst(const Instant& now);

    IOMan& m_manager;
    ListenerErrorState m_errorState;
    FileDescriptor m_socket;
    uint16_t m_port = 0;
    WOLActivityTable m_table;
    WOLActivityLogger m_logger;
    CommandDatagramReader m_reader;
    bool m_burstTimeSet = false;
    Instant m_lastBurst;
    uint32_t m_stepBudget = cDatagramsPerStep;
    bool m_foreignLogged = false;
    byte m_buffer[cReceiveBufferLength] = {};
};

// The factory agent start-up installs for the I/O manager.
std::unique_ptr<UDPCommandListener> MakeITListener(IOMan& manager);
