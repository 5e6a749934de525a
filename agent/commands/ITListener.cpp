#include "agent/commands/ITListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <exception>
#include <netinet/in.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "agent/commands/BroadcastWOLMessage.h"
#include "runtime/network/IPAddress.h"
#include "uilink/IOMan.h"

ITListener::ITListener(IOMan& manager)
    : m_manager(manager), m_errorState(manager), m_reader(manager, m_table, m_logger) {}

ITListener::~ITListener() { ShutdownListener(); }

bool ITListener::ListenTo(uint16_t port, const ClientWOLForwardingParameters& parameters) {
    ShutdownListener();
    m_port = port;
    SetupListener();
    InitializeWakeOnLan(parameters);
    return IsListening();
}

void ITListener::Shutdown() { ShutdownListener(); }

void ITListener::Log(const char* text) { m_manager.ITListenerLog(text, false); }

void ITListener::Fail(ListenerState state) {
    m_socket.Reset();
    m_errorState.SetListenerErrorState(state);
    Log("ShutdownListener");
}

void ITListener::SetupListener() {
    // Close-on-exec from the start: the main thread starts children while
    // this thread opens the socket.
    m_socket.Reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!m_socket.IsOpen()) return Fail(ListenerState::InvalidSocket);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return Fail(ListenerState::BindFailed);
    int on = 1;
    if (ioctl(m_socket.Get(), FIONBIO, &on) != 0) return Fail(ListenerState::IoctlFailed);
    Log("SetupListener completed successfully");
}

void ITListener::ShutdownListener() {
    if (!m_socket.IsOpen()) return;
    Log("ShutdownListener");
    m_socket.Reset();
}

void ITListener::InitializeWakeOnLan(const ClientWOLForwardingParameters& parameters) {
    m_reader.SetRelayAddress(parameters.relayAddress);
    if (!parameters.forwardingEnabled) {
        m_table.Release();
        m_logger.Configure(false, &m_manager);
        return;
    }
    if (m_table.Holds(parameters) && m_logger.DebugLogging() == parameters.debugLogging) return;
    m_table.Configure(parameters, Instant::PreciseNow());
    m_logger.Configure(parameters.debugLogging, &m_manager);
}

bool ITListener::ProcessInputUDPMessages(const Instant& now) {
    if (!m_socket.IsOpen()) return false;
    for (; m_stepBudget > 0; --m_stepBudget) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC: the datagram's real length, so that one longer than the
        // buffer is seen (Linux cuts it silently instead of failing).
        ssize_t length = recvfrom(m_socket.Get(), m_buffer, sizeof m_buffer, MSG_TRUNC,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EMSGSIZE;
        }
        if (static_cast<size_t>(length) > sizeof m_buffer) {
            // Dropped; what waits behind it is read on the next cycle.
            --m_stepBudget;
            return true;
        }
        // An empty datagram says nothing: the next one is read.
        if (length == 0) continue;
        uint32_t sender = from.sin_family == AF_INET ? ntohl(from.sin_addr.s_addr) : 0;
        DatagramForm form = m_reader.Read(now, sender, ConstData(m_buffer, static_cast<uint32_t>(length)));
        if (form == DatagramForm::ForeignForward && !m_foreignLogged) {
            m_foreignLogged = true;
            Log(("Ignored a wake-on-lan forward request from " + IPAddressToText(sender) +
                 ", which is not the registered relay")
                    .c_str());
        }
    }
    return true;
}

void ITListener::GetPendingMessage() {
    if (!m_socket.IsOpen()) return;
    Instant now = Instant::PreciseNow();
    m_stepBudget = cDatagramsPerStep;
    m_foreignLogged = false;
    m_table.ClampLastActivity(now);
    if (!ProcessInputUDPMessages(now)) {
        m_errorState.SetListenerErrorState(ListenerState::RecvFailed);
        ShutdownListener();
        return;
    }
    if (!m_table.IsForwarding()) return;
    if (m_table.CheckInactivity(now, WOLActivityTable::cInactivityTime))
        m_logger.Log(now, "Inactivity timer cleanup.");
    if (!m_burstTimeSet || m_lastBurst > now) {
        m_burstTimeSet = true;
        m_lastBurst = now;
    }
    if (now - m_lastBurst <= m_table.RateLimiter().sendInterval) return;
    m_lastBurst = now;
    SendBurst(now);
}

int ITListener::WaitDescriptor() const {
    // A flood waits for the next step's budget, as it did on a fixed cycle.
    return m_socket.IsOpen() && m_stepBudget > 0 ? m_socket.Get() : -1;
}

uint32_t ITListener::StepDueMilliseconds() const {
    if (!m_socket.IsOpen()) return cNoStepDue;
    // The bursts and the inactivity clean-up keep the fixed cycle.
    if (m_stepBudget == 0 || m_table.IsForwarding()) return IOMan::cCycleSleepMsec;
    return cNoStepDue;
}

void ITListener::SendBurst(const Instant& now) {
    m_table.StartSendBurst();
    BroadcastCommand command;
    while (m_table.NextBroadcast(now, m_logger, command)) {
        try {
            BroadcastWOLMessage(m_port, command);
        } catch (const BroadcastWOLError& error) {
            m_logger.Log(now, (error.Message() + " (error code = " + std::to_string(error.ErrorCode()) + ")").c_str());
        } catch (const std::exception&) {
            m_logger.Log(now, "Unknown error broadcasting WOL message");
        }
        // Other agents' packets sent meanwhile are seen before the next send.
        if (!ProcessInputUDPMessages(now)) {
            m_errorState.SetListenerErrorState(ListenerState::RecvFailed);
            ShutdownListener();
            return;
        }
    }
}

std::unique_ptr<UDPCommandListener> MakeITListener(IOMan& manager) { return std::make_unique<ITListener>(manager); }
