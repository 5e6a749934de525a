/*
 * Passes UI commands by owning pointer between writer and reader: whole batches are swapped out,
 * so the lock is not held while commands are carried out.
 */
#include "notifyui/commands/UICommandQueue.h"

#include "notifyui/frame/ClientUIState.h"

void UICommandQueue::WriteMessage(std::unique_ptr<UICommand>& command) {
    AccessLocker locker(m_lock);
    // The slot is allocated before the pointer moves, so a throw leaves command untouched.
    m_commands.push_back(nullptr);
    m_commands.back() = std::move(command);
}

void UICommandQueue::ReadMessages(Commands& commands) {
    AccessLocker locker(m_lock);
    m_commands.swap(commands);
}

void QueueCommand(UICommandType type, uint64_t actionID, long minutes, long long until) {
    auto command = std::make_unique<UICommand>(type, actionID, static_cast<int32_t>(minutes),
                                               static_cast<uint32_t>(static_cast<unsigned long long>(until)));
    ClientUIState::The().uiCommandQ.WriteMessage(command);
}
