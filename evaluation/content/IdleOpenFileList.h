// IdleOpenFileList: the bookkeeping both open-file caches share (content
// files for reading, notation files for reading and writing): how many
// descriptors a kind of file holds open, its soft limit, and the list of
// open files nobody uses, most recently released at the head. At the limit
// the file released longest ago is closed to make room; with none idle the
// limit is passed. Each cache kind has one list; main thread only.
#pragma once

#include <cstdint>

class IdleOpenFileList {
public:
    // One open file of the list's kind.
    class Entry {
    public:
        // Closes the descriptor and leaves the list.
        virtual void RealClose() = 0;
        bool Idle() const { return m_idle; }

    protected:
        Entry() = default;
        ~Entry() = default;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        friend class IdleOpenFileList;
        Entry* m_next = nullptr;
        Entry* m_previous = nullptr;
        bool m_idle = false;
    };

    explicit IdleOpenFileList(uint32_t maxOpenCount) : m_maxOpenCount(maxOpenCount) {}

    // Before a descriptor is opened: at the limit, closes the idle file
    // released longest ago (when there is one).
    void MakeRoom() {
        if (m_openCount >= m_maxOpenCount && m_tail) m_tail->RealClose();
    }
    void Opened() { ++m_openCount; }
    void Closed() { --m_openCount; }

    // The entry's last user released it: it heads the list.
    void PushIdle(Entry& entry) {
        entry.m_previous = nullptr;
        entry.m_next = m_head;
        (m_head ? m_head->m_previous : m_tail) = &entry;
        m_head = &entry;
        entry.m_idle = true;
    }
    // Takes the entry off the list (nothing when it is not on it).
    void Unlink(Entry& entry) {
        if (!entry.m_idle) return;
        (entry.m_previous ? entry.m_previous->m_next : m_head) = entry.m_next;
        (entry.m_next ? entry.m_next->m_previous : m_tail) = entry.m_previous;
        entry.m_next = entry.m_previous = nullptr;
        entry.m_idle = false;
    }

    uint32_t OpenCount() const { return m_openCount; }
    uint32_t MaxOpenCount() const { return m_maxOpenCount; }
    Entry* Head() const { return m_head; }

private:
    Entry* m_head = nullptr;
    Entry* m_tail = nullptr;
    uint32_t m_openCount = 0;
    uint32_t m_maxOpenCount;
};
