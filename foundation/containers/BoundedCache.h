// BoundedCache: a cache of about `capacity` entries that makes room by
// evicting the entry released longest ago. An entry with users is pinned
// (Pin/Unpin) and never evicted; a cached entry without users is idle and
// waits in release order, the most recently released first. When a new entry
// is admitted at capacity, the idle entry released longest ago is offered to
// the eviction hook (the Evictor), which makes it leave the cache (Remove,
// then delete or close it) or keeps it: refused, or failed (a change that
// cannot be written yet). A kept entry moves to the front of the idle order,
// so the next eviction tries another. The capacity is soft: with every entry
// pinned, or the evictor keeping its entry, the cache grows past it rather
// than fail. Each admission evicts at most one entry, so a cache that grew
// stays at that size until entries leave it.
//
// The cache owns no entry: it links entries (Entry derives from
// BoundedCacheEntry<Entry>) that their owners keep; what leaving means is
// the evictor's business. Keyed look-up is the owner's too: each entry is
// reached through whoever holds it (an index record, the file object
// itself), so a second index would only have to follow them. Not
// synchronised: one thread (the owner's) only.
//
//     struct Jobs : BoundedCache<Job>::Evictor {
//         bool Evict(Job& job) override { cache.Remove(job); delete &job; return true; }
//         BoundedCache<Job> cache{8, *this};
//     };
//     Job& job = cache.Admit([&]() -> Job& { return *new Job(...); });
//     cache.Pin(job);  ...  cache.Unpin(job);   // idle now, the newest released
#pragma once

#include <cstdint>

#include "foundation/containers/BoundedCacheEntry.h"
#include "foundation/containers/LinkedList.h"

template <typename Entry>
class BoundedCache {
    using Node = BoundedCacheEntry<Entry>;

public:
    // Asked for an idle entry when room is needed: makes it leave the cache
    // (calls Remove; it may then delete or close it) and answers true, or
    // answers false to keep it. An exception from Evict passes on through
    // Admit, the entry left where it was. The cache's owner keeps the
    // evictor alive as long as the cache.
    class Evictor {
    public:
        virtual bool Evict(Entry& entry) = 0;

    protected:
        ~Evictor() = default;
    };

    // Every cached entry, pinned or idle, in the order they joined.
    class Iterator {
    public:
        explicit Iterator(typename LinkedList<Node>::Iterator at) noexcept : m_at(at) {}
        Entry* operator*() const noexcept { return EntryOf(*m_at); }
        Iterator& operator++() noexcept {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return m_at == other.m_at; }

    private:
        typename LinkedList<Node>::Iterator m_at;
    };

    BoundedCache(uint32_t capacity, Evictor& evictor) noexcept : m_capacity(capacity), m_evictor(evictor) {}
    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    // Makes room (at or past capacity, the idle entry released longest ago
    // is offered to the evictor), then make() brings the new entry, which
    // joins the cache (idle unless it is already pinned). When make() or the
    // evictor throws, the exception passes on and nothing joins.
    template <typename Make>
    Entry& Admit(Make make) {
        MakeRoom();
        Entry& entry = make();
        Add(entry);
        return entry;
    }
    // The entry leaves the cache (its pins stay); nothing when it is not in.
    void Remove(Entry& entry) noexcept {
        Node& node = entry;
        if (!node.m_member.IsLinked()) return;
        node.m_member.RemoveFromList();
        node.m_idle.RemoveFromList();
        --m_count;
    }
    // One more user: an idle entry stops being a candidate for eviction.
    void Pin(Entry& entry) noexcept {
        Node& node = entry;
        ++node.m_pins;
        node.m_idle.RemoveFromList();
    }
    // One user fewer. Answers true when that was the last one: a cached
    // entry then heads the idle order. An entry without users: nothing, false.
    bool Unpin(Entry& entry) noexcept {
        Node& node = entry;
        if (node.m_pins == 0) return false;
        if (--node.m_pins > 0) return false;
        if (node.m_member.IsLinked()) m_idle.Prepend(&node.m_idle);
        return true;
    }
    // Calls visit(entry) on every idle entry, the most recently released
    // first. visit may make the entry it was given leave (Remove, delete),
    // but no other.
    template <typename Visit>
    void ForEachIdle(Visit visit) {
        for (LinkNode<Node>* at = m_idle.Head(); at != m_idle.End();) {
            LinkNode<Node>* next = at->Next();
            visit(*EntryOf(at->Value()));
            at = next;
        }
    }

    uint32_t Capacity() const noexcept { return m_capacity; }
    // Entries in the cache, pinned or idle; past Capacity() when it grew.
    uint32_t Count() const noexcept { return m_count; }
    // The idle entry released most recently (longest ago); null when none.
    Entry* IdleHead() const noexcept { return m_idle.IsEmpty() ? nullptr : EntryOf(m_idle.Head()->Value()); }
    Entry* IdleTail() const noexcept { return m_idle.IsEmpty() ? nullptr : EntryOf(m_idle.Tail()->Value()); }

    Iterator begin() const noexcept { return Iterator(m_members.begin()); }
    Iterator end() const noexcept { return Iterator(m_members.end()); }

private:
    static Entry* EntryOf(Node* node) noexcept { return static_cast<Entry*>(node); }

    void MakeRoom() {
        if (m_count < m_capacity || m_idle.IsEmpty()) return;
        LinkNode<Node>* victim = m_idle.Tail();
        if (m_evictor.Evict(*EntryOf(victim->Value()))) return;
        // Kept: tried again only after every other idle entry.
        m_idle.Prepend(victim);
    }
    void Add(Entry& entry) noexcept {
        Node& node = entry;
        if (node.m_member.IsLinked()) return;
        m_members.Append(&node.m_member);
        ++m_count;
        if (node.m_pins == 0) m_idle.Prepend(&node.m_idle);
    }

    LinkedList<Node> m_members;
    LinkedList<Node> m_idle;
    uint32_t m_count = 0;
    const uint32_t m_capacity;
    Evictor& m_evictor;
};
