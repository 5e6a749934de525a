// UIMessageQueue: a locked first-in first-out queue of protocol documents
// between a channel's pipe threads and the I/O manager thread (each channel
// has one for what it sends; the I/O manager one for what every channel
// reads). Every operation holds the queue's lock, only while a message is
// added or the list exchanged; any thread. The I/O manager, which sleeps
// until documents come, names its wake-up with SetWakeEvent; every message
// queued signals it.
#pragma once

#include <deque>

#include "runtime/threads/AccessLock.h"
#include "runtime/threads/WakeEvent.h"
#include "uilink/UIMessage.h"

class UIMessageQueue {
public:
    UIMessageQueue() = default;
    UIMessageQueue(const UIMessageQueue&) = delete;
    UIMessageQueue& operator=(const UIMessageQueue&) = delete;

    // The wake-up each queued message signals (null: none); set before any
    // writer runs, and it must outlive the writers.
    void SetWakeEvent(const WakeEvent* wake);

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
    const WakeEvent* m_wake = nullptr;
};
