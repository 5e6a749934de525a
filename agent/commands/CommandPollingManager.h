// CommandPollingManager: the process-wide command-polling manager, which asks
// the relay for the commands an agent behind a firewall cannot receive by UDP.
// So far it holds what run control tells and asks it: the last command of
// each kind that arrived from any source (so that polling does not deliver
// it again) and requests to poll now. Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "runtime/control/ControlCommand.h"

class AuthenticationHandler;

class CommandPollingManager {
public:
    // Built on first use, destroyed at process exit.
    static CommandPollingManager& The();

    // Remembers, for the command's kind, the message id and the arguments of
    // this latest arrival.
    void NewMessageArrived(ClientCommandID command, uint32_t messageId, uint32_t argument1, uint32_t argument2 = 0);
    // The last command of the kind that arrived (all of its fields), or
    // false when none did.
    bool LastArrived(ClientCommandID command, ControlCommand& last) const;

    // Asks the relay for pending commands now. Until the manager's HTTP poll
    // is built, the request is counted (PollRequests) for the poll to answer.
    void PollForCommands(AuthenticationHandler& auth);
    uint32_t PollRequests() const { return m_pollRequests; }

private:
    CommandPollingManager() = default;

    std::map<ClientCommandID, ControlCommand> m_lastArrived;
    uint32_t m_pollRequests = 0;

    friend class CommandPollingManagerOverride;
};

// Saves the commands that arrived and the count of poll requests, starts from
// none of either, and puts the saved ones back when it ends, the way
// FileSystemCallsOverride does for the system-call table; for tests. Main
// thread only.
class CommandPollingManagerOverride {
public:
    CommandPollingManagerOverride()
        : m_lastArrived(CommandPollingManager::The().m_lastArrived),
          m_pollRequests(CommandPollingManager::The().m_pollRequests) {
        CommandPollingManager::The().m_lastArrived.clear();
        CommandPollingManager::The().m_pollRequests = 0;
    }
    ~CommandPollingManagerOverride() {
        CommandPollingManager::The().m_lastArrived = m_lastArrived;
        CommandPollingManager::The().m_pollRequests = m_pollRequests;
    }
    CommandPollingManagerOverride(const CommandPollingManagerOverride&) = delete;
    CommandPollingManagerOverride& operator=(const CommandPollingManagerOverride&) = delete;

private:
    std::map<ClientCommandID, ControlCommand> m_lastArrived;
    uint32_t m_pollRequests;
};
