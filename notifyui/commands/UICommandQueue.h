// UICommandQueue: the locked first-in first-out queue of UI commands that
// the dialogs fill and the one-second pass empties; QueueCommand writes one
// to the program's queue (ClientUIState). Each operation takes the queue's
// lock, so any thread may write; in the program only the main thread does.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "notifyui/commands/UICommand.h"
#include "runtime/threads/AccessLock.h"

class UICommandQueue {
public:
    using Commands = std::deque<std::unique_ptr<UICommand>>;

    UICommandQueue() = default;
    UICommandQueue(const UICommandQueue&) = delete;
    UICommandQueue& operator=(const UICommandQueue&) = delete;

    // Appends the command and takes it: command is null afterwards. Throws
    // std::bad_alloc (the command then stays the caller's).
    void WriteMessage(std::unique_ptr<UICommand>& command);
    // Exchanges the queue's commands with commands (pass an empty one to take
    // them all, in order).
    void ReadMessages(Commands& commands);

private:
    AccessLock m_lock;
    Commands m_commands;
};

// A new command {type, action ID, minutes, until} on the program's queue;
// until keeps its low 32 bits (deadlines up to 2106-02-07 06:28:15 UTC).
// Throws std::bad_alloc.
void QueueCommand(UICommandType type, uint64_t actionID, long minutes, long long until);
