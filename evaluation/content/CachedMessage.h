// CachedMessage: one entry of the message cache: the parsed header
// (Message) of one content item, the cache that counts it and the index
// record it belongs to (null once the record was dropped while the entry was
// still referenced); its references and its place in the cache's release
// order are the cache's (BoundedCacheEntry). Created and destroyed only by
// MessageCache; main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/Message.h"
#include "foundation/containers/BoundedCache.h"

class MessageCache;
class MessageFile;
class MessageLocation;

class CachedMessage : private BoundedCacheEntry<CachedMessage> {
public:
    // Reads the item's header from its content file (the file layer's
    // exceptions pass on) and links itself to the record.
    CachedMessage(MessageLocation& location, MessageCache* cache);
    // Clears the record's link.
    ~CachedMessage();
    CachedMessage(const CachedMessage&) = delete;
    CachedMessage& operator=(const CachedMessage&) = delete;

    const Message& GetMessage() const { return m_message; }
    MessageLocation* Location() const { return m_location; }
    // Whether its record (still in the index) is one of the file's items.
    bool BelongsTo(const MessageFile& file) const;
    // The record's entry, or null.
    static CachedMessage* CachedFor(const MessageLocation& location);
    uint32_t ReferenceCount() const { return Pins(); }
    // The record moved (the index shifted it), or went (null).
    void CreatorMoved(MessageLocation* location) { m_location = location; }

private:
    friend class BoundedCache<CachedMessage>;

    Message m_message;
    MessageCache* m_cache;
    MessageLocation* m_location;
};
