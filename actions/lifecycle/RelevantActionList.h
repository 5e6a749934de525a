// RelevantActionList: the action manager's ordered list of the action items
// that are relevant (or still have business with the user or a pending
// restart), ordered by action id and, for one id, by content-index position;
// a pair (id, position) is listed at most once. Entries never move in memory
// while listed, so the two cursors stay valid across insertions: the scan
// cursor, where the next budgeted scan resumes, and the saved cursor, which
// PrepareForReport keeps while it scans from the start. Every removal first
// moves a cursor that points at the entry on to the following one.
//
// Owned by the action manager. Main thread only. The walks end early when a
// stop of the agent is requested (ControlManager::GetStopRequest): a lookup
// then finds nothing, an insertion puts the entry where it stopped. Only
// allocation throws (std::bad_alloc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <utility>

#include "actions/lifecycle/RelevantActionItem.h"

class RelevantActionList {
public:
    using Entries = std::list<RelevantActionItem>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    // Empty, both cursors at the end.
    RelevantActionList() = default;
    RelevantActionList(const RelevantActionList&) = delete;
    RelevantActionList& operator=(const RelevantActionList&) = delete;

    // The entry (index, id) at its ordered place; when the pair is listed
    // already, that entry and false.
    std::pair<iterator, bool> Insert(uint32_t index, uint64_t actionId);
    // The first entry with the index; end() when none.
    iterator FindIndex(uint32_t index);
    // The entry (index, id); end() when none.
    iterator Find(uint32_t index, uint64_t actionId);
    // Erases the entry (its headers and constraint go with it) after moving
    // each cursor that points at it to the next entry; returns that entry.
    iterator Remove(iterator entry);
    // Removes every entry whose index lies in [first, end), handing each to
    // dropped(const RelevantActionItem&) just before it goes, and moves the
    // index of every entry at or after end down by end - first. Nothing when
    // end <= first.
    template <typename Dropped>
    void RemoveIndices(uint32_t first, uint32_t end, Dropped dropped);
    // Erases every entry; both cursors at the end.
    void Clear();
    // Exchanges the entries and the cursors with other (a test guard keeps
    // a process's list aside this way); no entry moves in memory.
    void Swap(RelevantActionList& other);

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    iterator& ScanCursor() { return m_scanCursor; }
    iterator& SavedCursor() { return m_savedCursor; }

private:
    Entries m_entries;
    iterator m_scanCursor = m_entries.end();
    iterator m_savedCursor = m_entries.end();
};

template <typename Dropped>
void RelevantActionList::RemoveIndices(uint32_t first, uint32_t end, Dropped dropped) {
    if (end <= first) return;
    const uint32_t removed = end - first;
    for (iterator entry = m_entries.begin(); entry != m_entries.end();) {
        const uint32_t index = entry->Index();
        if (index >= end) entry->SetIndex(index - removed);
        if (index < first || index >= end) {
            ++entry;
            continue;
        }
        dropped(static_cast<const RelevantActionItem&>(*entry));
        entry = Remove(entry);
    }
}
