// UIMessageQueue: a locked first-in first-out queue of protocol documents
// between a channel's pipe threads and the I/O manager thread (each channel
// has one for what it sends; the I/O manager one for what every channel
// reads). Every operation holds the queue's lock, only while a message is
// added or the list exchanged; any thread.
#pragma once

#include <deque>

#include "runtime/threads/AccessLock.h"
#include "uilink/UIMessage.h"

class UIMessageQueue {
public:
    UIMessageQueue() = default;
    UIMessageQueue(const UIMessageQueue&) = delete;
    UIMessageQueue& operator=(const UIMessageQueue&) = delete;

    // Appends the message, taking its text: the caller's message is left
    // with a null text.
    void WriteMessage(UIMessage& message);
    // Swaps the queue's messages with messages (pass an empty one to take
    // every queued message, in order, leaving the queue empty).
    void ReadMessages(std::deque<UIMessage>& messages);
    bool IsEmpty() const;

private:
    mutable AccessLock m_lock;
    std::deque<UIMessage> m_messages;
};
