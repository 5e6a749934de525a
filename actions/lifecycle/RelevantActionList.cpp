#include "actions/lifecycle/RelevantActionList.h"

#include "runtime/control/ControlManager.h"

namespace {

bool Stopping() { return ControlManager::The().GetStopRequest(); }

}  // namespace

std::pair<RelevantActionList::iterator, bool> RelevantActionList::Insert(uint32_t index, uint64_t actionId) {
    iterator at = m_entries.begin();
    while (at != m_entries.end() && !Stopping()) {
        if (at->ActionId() > actionId || (at->ActionId() == actionId && at->Index() >= index)) break;
        ++at;
    }
    if (at != m_entries.end() && at->ActionId() == actionId && at->Index() == index) return {at, false};
    return {m_entries.emplace(at, index, actionId), true};
}

RelevantActionList::iterator RelevantActionList::FindIndex(uint32_t index) {
    for (iterator entry = m_entries.begin(); entry != m_entries.end() && !Stopping(); ++entry)
        if (entry->Index() == index) return entry;
    return m_entries.end();
}

RelevantActionList::iterator RelevantActionList::Find(uint32_t index, uint64_t actionId) {
    for (iterator entry = m_entries.begin(); entry != m_entries.end() && !Stopping(); ++entry)
        if (entry->Index() == index && entry->ActionId() == actionId) return entry;
    return m_entries.end();
}

RelevantActionList::iterator RelevantActionList::Remove(iterator entry) {
    const iterator next = std::next(entry);
    if (m_scanCursor == entry) m_scanCursor = next;
    if (m_savedCursor == entry) m_savedCursor = next;
    m_entries.erase(entry);
    return next;
}

void RelevantActionList::Clear() {
    m_entries.clear();
    m_scanCursor = m_entries.end();
    m_savedCursor = m_entries.end();
}

void RelevantActionList::Swap(RelevantActionList& other) {
    // The end of a std::list does not follow its entries in a swap: a
    // cursor at the end is re-aimed at its new list's end.
    const bool scanAtEnd = m_scanCursor == m_entries.end(), savedAtEnd = m_savedCursor == m_entries.end();
    const bool otherScanAtEnd = other.m_scanCursor == other.m_entries.end();
    const bool otherSavedAtEnd = other.m_savedCursor == other.m_entries.end();
    m_entries.swap(other.m_entries);
    std::swap(m_scanCursor, other.m_scanCursor);
    std::swap(m_savedCursor, other.m_savedCursor);
    if (otherScanAtEnd) m_scanCursor = m_entries.end();
    if (otherSavedAtEnd) m_savedCursor = m_entries.end();
    if (scanAtEnd) other.m_scanCursor = other.m_entries.end();
    if (savedAtEnd) other.m_savedCursor = other.m_entries.end();
}
