/*
 * Guards a deque of owned records and an optional wake-up with one lock, which every method takes
 * for its whole length. Both ways of writing signal the wake-up after the record is in place;
 * reading never touches it.
 */
#include "uilink/UIDataQueue.h"

void UIDataQueue::SetWakeEvent(const WakeEvent* wake) {
    // Since writers signal under this lock, none still uses the old event once this returns.
    // Records already queued do not signal the new one.
    AccessLocker locker(m_lock);
    m_wake = wake;
}

const WakeEvent* UIDataQueue::GetWakeEvent() {
    AccessLocker locker(m_lock);
    return m_wake;
}

void UIDataQueue::WriteMessage(std::unique_ptr<UIData> record) {
    if (!record) return;
    AccessLocker locker(m_lock);
    m_records.push_back(std::move(record));
    // Under the lock: the reader cannot clear the wake-up and let it go
    // between the record's arrival and the signal.
    if (m_wake) m_wake->Signal();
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

UIDataQueue::Written UIDataQueue::WriteOrReplace(std::unique_ptr<UIData> record,
                                                 const std::function<bool(const UIData&)>& same, size_t limit) {
    if (!record) return Written::Added;
    AccessLocker locker(m_lock);
    size_t ofType = 0;
    for (std::unique_ptr<UIData>& queued : m_records) {
        if (same(*queued)) {
            // The new record inherits the old one's place in the order, and the old one is
            // destroyed here.
            queued = std::move(record);
            if (m_wake) m_wake->Signal();
            return Written::Replaced;
        }
        if (queued->Type() == record->Type()) ++ofType;
    }
    // Reached only without a match, so a full queue still accepts replacements.
    if (ofType >= limit) return Written::Full;
    m_records.push_back(std::move(record));
    if (m_wake) m_wake->Signal();
    return Written::Added;
}
