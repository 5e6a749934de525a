#include "uilink/UIMessageQueue.h"

#include <utility>

void UIMessageQueue::WriteMessage(UIMessage& message) {
    UIMessage taken;
    taken.channelId = message.channelId;
    taken.length = message.length;
    taken.text = std::move(message.text);
    AccessLocker locker(m_lock);
    m_messages.push_back(std::move(taken));
    if (m_wake) m_wake->Signal();
}

void UIMessageQueue::SetWakeEvent(const WakeEvent* wake) {
    AccessLocker locker(m_lock);
    m_wake = wake;
}

void UIMessageQueue::ReadMessages(std::deque<UIMessage>& messages) {
    AccessLocker locker(m_lock);
    m_messages.swap(messages);
}

bool UIMessageQueue::IsEmpty() const {
    AccessLocker locker(m_lock);
    return m_messages.empty();
}
