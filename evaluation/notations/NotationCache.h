// NotationCache: the bounded cache of item notations (CachedNotation), 166
// entries, reached through NotationReference. An entry whose last reference
// goes stays cached at the head of the free list; a new entry at capacity
// replaces the free list's tail (the one released longest ago, written
// first when dirty). With every entry referenced, or when the tail's write
// fails (it then stays cached and dirty, to be written later), the cache
// grows past its capacity instead of failing. Process-wide singleton; main
// thread only.
#pragma once

#include <cstdint>
#include <unordered_set>

class CachedNotation;
class MessageFile;
class MessageLocation;
class NotationFile;
class Site;

class NotationCache {
public:
    static constexpr uint32_t cCapacity = 166;

    // Created on first use.
    static NotationCache& TheNotationCache();

    // The record's entry (made when it has none, off the free list when it
    // was free), counted once more. MessageFileError when the notation
    // cannot be read.
    CachedNotation* AddReference(const MessageLocation& location);
    // One reference fewer; at none the entry heads the free list (an entry
    // whose record went is deleted).
    void DeleteCacheReference(CachedNotation* notation);
    // A new entry for the record, evicting the free list's tail at capacity.
    CachedNotation* AddCachedNotation(const MessageLocation& location);
    // Unlinks, destroys (writing it if dirty) and uncounts an entry.
    void DeleteCachedNotation(CachedNotation* notation);
    // Deletes every free entry, or those of one content file, or those whose
    // content file's notation file is the given one.
    void ReleaseAll();
    void ReleaseAll(const MessageFile& file);
    void ReleaseAll(const NotationFile& file);
    // Writes every cached, changed notation of the site's items; the first
    // failure passes on as MessageFileError after the others were tried.
    void FlushDirty(const Site& site);

    uint32_t Capacity() const { return m_capacity; }
    uint32_t EntryCount() const { return m_count; }
    // For tests: the least recently released free entry, or null.
    CachedNotation* FreeTail() const { return m_freeTail; }
    // Every entry, free or referenced.
    const std::unordered_set<CachedNotation*>& Entries() const { return m_entries; }

private:
    NotationCache() = default;
    void UnlinkFree(CachedNotation* notation);
    void PushFree(CachedNotation* notation);
    // Deletes the free entries the predicate selects.
    template <typename Select>
    void ReleaseWhere(Select select);

    uint32_t m_capacity = cCapacity;
    uint32_t m_count = 0;
    CachedNotation* m_freeHead = nullptr;
    CachedNotation* m_freeTail = nullptr;
    // Every entry (free or not), for FlushDirty and the index shift.
    std::unordered_set<CachedNotation*> m_entries;
};
