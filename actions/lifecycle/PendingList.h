// PendingList: the actions whose downloads were not yet available on the
// relay, each with when its wait began and how long to wait before the relay
// is asked again. New entries go in front; the list may hold an id twice for
// a moment, so every operation acts on the first entry with the id, counting
// from the front. A plain value owned by the action manager (copied whole by
// its test guard). Main thread only; only the list's own allocations throw
// (std::bad_alloc).
#pragma once

#include <cstdint>
#include <forward_list>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class PendingList {
public:
    struct Entry {
        uint64_t actionId = 0;
        Instant added;
        TimeInterval delay;
        // Ask at the next opportunity, whatever the delay.
        bool nonTimerTrigger = false;
        // The relay announced that this action's downloads may be ready.
        bool pinged = false;
    };

    // The first entry with the id, or null.
    const Entry* Find(uint64_t actionId) const;
    // Puts the entry in front.
    void Push(const Entry& entry) { m_entries.push_front(entry); }
    // Unlinks the first entry with the id; false (removed untouched) when none.
    bool Remove(uint64_t actionId, Entry* removed = nullptr);
    // The first entry with the id is pinged, its wait begun at now with the
    // delay; nothing when the id is not listed.
    void Ping(uint64_t actionId, Instant now, TimeInterval delay);
    // Every entry asks at the next opportunity.
    void TriggerAll();
    bool Empty() const { return m_entries.empty(); }

private:
    std::forward_list<Entry> m_entries;
};
