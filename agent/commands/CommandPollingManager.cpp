#include "agent/commands/CommandPollingManager.h"

CommandPollingManager& CommandPollingManager::The() {
    static CommandPollingManager& manager = *new CommandPollingManager;
    return manager;
}

void CommandPollingManager::NewMessageArrived(ClientCommandID command, uint32_t messageId, uint32_t argument1,
                                              uint32_t argument2) {
    ControlCommand& last = m_lastArrived[command];
    last.command = command;
    last.messageId = messageId;
    last.argument1 = argument1;
    last.argument2 = argument2;
}

bool CommandPollingManager::LastArrived(ClientCommandID command, ControlCommand& last) const {
    auto found = m_lastArrived.find(command);
    if (found == m_lastArrived.end()) return false;
    last = found->second;
    return true;
}

void CommandPollingManager::PollForCommands(AuthenticationHandler&) { ++m_pollRequests; }
