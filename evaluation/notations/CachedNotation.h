// CachedNotation: one entry of the notation cache: the Notation of one
// content item, whether it changed since it was read (dirty), the cache that
// counts it and the index record it belongs to (null once the record was
// dropped while the entry was still referenced); its references and its
// place in the cache's release order are the cache's (BoundedCacheEntry). A
// dirty notation is written to its notation file when flushed, evicted or
// released. Created and destroyed only by NotationCache; main thread only.
#pragma once

#include <cstdint>

#include "foundation/containers/BoundedCache.h"
#include "sites/Notation.h"

class MessageFile;
class MessageLocation;
class NotationCache;

class CachedNotation : private BoundedCacheEntry<CachedNotation> {
public:
    // A notation from the record's id and location data, linked to the
    // record, then replaced by the stored record at the item's index within
    // its file. A failed read clears the link and passes on (MessageFileError).
    CachedNotation(MessageLocation& location, NotationCache* cache);
    // Writes a dirty notation (a failure logged: the destructor never
    // throws), then clears the record's link.
    ~CachedNotation();
    CachedNotation(const CachedNotation&) = delete;
    CachedNotation& operator=(const CachedNotation&) = delete;

    const Notation& GetNotation() const { return m_notation; }
    bool Dirty() const { return m_dirty; }
    MessageLocation* Location() const { return m_location; }
    // Whether its record (still in the index) is one of the file's items.
    bool BelongsTo(const MessageFile& file) const;
    // The record's entry, or null.
    static CachedNotation* CachedFor(const MessageLocation& location);
    uint32_t ReferenceCount() const { return Pins(); }

    // Writes a dirty notation at the item's index within its file and
    // clears dirty; MessageFileError when the write fails (dirty stays, so
    // the next flush tries again).
    void Flush();
    // The record moved (the index shifted it), or went (null).
    void CreatorMoved(MessageLocation* location) { m_location = location; }

    // Behind NotationReference::Set: dirty, the site marked changed, date
    // changed = now, an analysed date after now pulled back to now - 1 s.
    Notation* SettableNotation();
    // Behind NotationReference::SetMutable: dirty and the site marked, no dates touched.
    Notation* SetMutableNotation();

private:
    friend class BoundedCache<CachedNotation>;

    // Flush for the destructor, which cannot pass a failure on: it is logged
    // and the change is lost.
    void FlushBeforeGoing() noexcept;
    void MarkSite();

    Notation m_notation;
    bool m_dirty = false;
    NotationCache* m_cache;
    MessageLocation* m_location;
};
