// MessageCache: the bounded cache of parsed item headers (CachedMessage),
// 1250 entries, reached through MessageReference. An entry whose last
// reference goes stays cached at the head of the free list; a new entry at
// capacity replaces the free list's tail (the one released longest ago).
// With every entry referenced the cache grows past its capacity instead of
// failing. Process-wide singleton; main thread only.
#pragma once

#include <cstdint>
#include <unordered_set>

class CachedMessage;
class MessageFile;
class MessageLocation;

class MessageCache {
public:
    static constexpr uint32_t cCapacity = 1250;

    // Created on first use.
    static MessageCache& TheMessageCache();

    // The record's entry (made when it has none, off the free list when it
    // was free), counted once more. The file layer's exceptions pass on.
    CachedMessage* AddReference(const MessageLocation& location);
    // One reference fewer; at none the entry heads the free list (an entry
    // whose record went is deleted).
    void DeleteCacheReference(CachedMessage* message);
    // A new entry for the record: at capacity the free list's tail is
    // deleted first; with nothing free the capacity is passed.
    CachedMessage* AddCachedMessage(const MessageLocation& location);
    // Unlinks, destroys and uncounts an entry.
    void DeleteCachedMessage(CachedMessage* message);
    // Deletes every free entry, or those of one content file.
    void ReleaseAll();
    void ReleaseAll(const MessageFile& file);

    uint32_t Capacity() const { return m_capacity; }
    uint32_t EntryCount() const { return m_count; }
    // For tests: the least recently released free entry, or null.
    CachedMessage* FreeTail() const { return m_freeTail; }
    // Every entry, free or referenced.
    const std::unordered_set<CachedMessage*>& Entries() const { return m_entries; }

private:
    MessageCache() = default;
    void UnlinkFree(CachedMessage* message);
    void PushFree(CachedMessage* message);

    uint32_t m_capacity = cCapacity;
    uint32_t m_count = 0;
    CachedMessage* m_freeHead = nullptr;
    CachedMessage* m_freeTail = nullptr;
    std::unordered_set<CachedMessage*> m_entries;
};
