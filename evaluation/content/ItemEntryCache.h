// ItemEntryCache: what the message cache and the notation cache share: a
// BoundedCache of per-item entries (CachedMessage, CachedNotation), each made
// for one index record and linked from it, counted by the references
// (MessageReference, NotationReference) that hold it. An entry whose last
// reference goes stays cached, idle, as the most recently released; an
// entry whose record went while it was referenced is deleted at its last
// release. The cache owns its entries: it makes them (new Entry(record,
// cache)) and deletes them; Cache is the concrete cache deriving from this,
// passed to each entry it makes. Main thread only.
//
// Entry derives from BoundedCacheEntry<Entry> (naming BoundedCache<Entry> a
// friend) and provides
//     static Entry* CachedFor(const MessageLocation&)   the record's entry, or null
//     MessageLocation* Location() const                 null once the record went
//     bool BelongsTo(const MessageFile&) const          its record is in that file
// and is complete wherever the cache is used (the cache's header includes it).
#pragma once

#include <cstdint>

#include "foundation/containers/BoundedCache.h"

class MessageFile;
class MessageLocation;

template <typename Entry, typename Cache>
class ItemEntryCache : private BoundedCache<Entry>::Evictor {
public:
    // The record's entry (made when it has none, no longer idle when it
    // was), counted once more. Whatever making the entry throws passes on.
    Entry* AddReference(const MessageLocation& location) {
        Entry* entry = Entry::CachedFor(location);
        if (!entry) entry = AddEntry(location);
        m_entries.Pin(*entry);
        return entry;
    }
    // One reference fewer; at none the entry turns idle (an entry whose
    // record went is deleted). Null, or an entry without references: nothing.
    void DeleteCacheReference(Entry* entry) {
        if (!entry || !m_entries.Unpin(*entry)) return;
        // An entry whose record left the index has nobody to serve any more.
        if (!entry->Location()) DeleteEntry(entry);
    }
    // Deletes every idle entry, or those of one content file.
    void ReleaseAll() {
        ReleaseWhere([](const Entry&) { return true; });
    }
    void ReleaseAll(const MessageFile& file) {
        ReleaseWhere([&](const Entry& entry) { return entry.BelongsTo(file); });
    }

    uint32_t Capacity() const { return m_entries.Capacity(); }
    uint32_t EntryCount() const { return m_entries.Count(); }
    // For tests: the idle entry released longest ago, or null.
    Entry* FreeTail() const { return m_entries.IdleTail(); }
    // Every entry, idle or referenced (a range of Entry*).
    const BoundedCache<Entry>& Entries() const { return m_entries; }

protected:
    explicit ItemEntryCache(uint32_t capacity) : m_entries(capacity, *this) {}
    ~ItemEntryCache() = default;
    ItemEntryCache(const ItemEntryCache&) = delete;
    ItemEntryCache& operator=(const ItemEntryCache&) = delete;

    // Makes room for a new entry by deleting this idle one, which is enough
    // for an entry that is only ever read again. A cache whose entries may
    // need writing first overrides it, keeping an entry (false) when that
    // fails.
    bool Evict(Entry& entry) override {
        DeleteEntry(&entry);
        return true;
    }
    // A new entry for the record: at capacity the idle entry released
    // longest ago is evicted first (Evict); with none idle, or Evict keeping
    // it, the capacity is passed.
    Entry* AddEntry(const MessageLocation& location) {
        // The cache is the record's own: the entry links itself into the record.
        return &m_entries.Admit([&]() -> Entry& {
            return *new Entry(const_cast<MessageLocation&>(location), static_cast<Cache*>(this));
        });
    }
    // Takes an entry out of the cache and destroys it; null: nothing.
    void DeleteEntry(Entry* entry) {
        if (!entry) return;
        m_entries.Remove(*entry);
        delete entry;
    }
    // Deletes the idle entries select picks, the most recently released first.
    template <typename Select>
    void ReleaseWhere(Select select) {
        m_entries.ForEachIdle([&](Entry& entry) {
            if (select(entry)) DeleteEntry(&entry);
        });
    }

private:
    BoundedCache<Entry> m_entries;
};
