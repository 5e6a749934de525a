#include "uilink/UIDataQueue.h"

void UIDataQueue::WriteMessage(std::unique_ptr<UIData> record) {
    if (!record) return;
    AccessLocker locker(m_lock);
    m_records.push_back(std::move(record));
}

bool UIDataQueue::ReadMessage(std::unique_ptr<UIData>& record) {
    AccessLocker locker(m_lock);
    if (m_records.empty()) return false;
    record = std::move(m_records.front());
    m_records.pop_front();
    return true;
}

void UIDataQueue::ReadMessages(std::deque<std::unique_ptr<UIData>>& records) {
    AccessLocker locker(m_lock);
    m_records.swap(records);
}

bool UIDataQueue::IsPendingMessage() {
    AccessLocker locker(m_lock);
    return !m_records.empty();
}
