#include "actions/lifecycle/PendingList.h"

const PendingList::Entry* PendingList::Find(uint64_t actionId) const {
    for (const Entry& entry : m_entries) {
        if (entry.actionId == actionId) return &entry;
    }
    return nullptr;
}

bool PendingList::Remove(uint64_t actionId, Entry* removed) {
    for (auto before = m_entries.before_begin(), at = m_entries.begin(); at != m_entries.end(); before = at++) {
        if (at->actionId != actionId) continue;
        if (removed) *removed = *at;
        m_entries.erase_after(before);
        return true;
    }
    return false;
}

void PendingList::Ping(uint64_t actionId, Instant now, TimeInterval delay) {
    for (Entry& entry : m_entries) {
        if (entry.actionId != actionId) continue;
        entry.pinged = true;
        entry.added = now;
        entry.delay = delay;
        return;
    }
}

void PendingList::TriggerAll() {
    for (Entry& entry : m_entries) entry.nonTimerTrigger = true;
}
