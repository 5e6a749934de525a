// BoundedCacheEntry: what an element of a BoundedCache<Entry> carries: its
// pin count (how many users hold it; a pinned entry is never evicted) and
// its two links, one among all the cache's entries and one in the idle
// order. An element derives from it (privately, naming
// BoundedCache<Entry> a friend) and keeps its pins while it is out of the
// cache, so an entry that was evicted or closed under its users is still
// theirs. The element's owner removes it from its cache before destroying
// it. Touched only by the cache's thread.
#pragma once

#include <cstdint>

#include "foundation/containers/LinkNode.h"

template <typename Entry>
class BoundedCache;

template <typename Entry>
class BoundedCacheEntry {
public:
    // Users holding the entry.
    uint32_t Pins() const noexcept { return m_pins; }
    // In its cache (counted), pinned or idle.
    bool IsCached() const noexcept { return m_member.IsLinked(); }
    // In its cache and unpinned: a candidate for eviction.
    bool IsIdle() const noexcept { return m_idle.IsLinked(); }

protected:
    BoundedCacheEntry() noexcept = default;
    ~BoundedCacheEntry() = default;
    BoundedCacheEntry(const BoundedCacheEntry&) = delete;
    BoundedCacheEntry& operator=(const BoundedCacheEntry&) = delete;

private:
    friend class BoundedCache<Entry>;

    LinkNode<BoundedCacheEntry> m_member{this};
    LinkNode<BoundedCacheEntry> m_idle{this};
    uint32_t m_pins = 0;
};
