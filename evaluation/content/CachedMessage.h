// CachedMessage: one entry of the message cache: the parsed header
// (Message) of one content item, the cache that counts it, the index record
// it belongs to (null once the record was dropped while the entry was still
// referenced), its reference count and its links on the cache's free list.
// Created and destroyed only by MessageCache; main thread only.
#pragma once

#include <cstdint>

#include "evaluation/Message.h"

class MessageCache;
class MessageLocation;

class CachedMessage {
public:
    // Reads the item's header from its content file (the file layer's
    // exceptions pass on) and links itself to the record.
    CachedMessage(MessageLocation& location, MessageCache* cache);
    // Clears the record's link.
    ~CachedMessage();
    CachedMessage(const CachedMessage&) = delete;
    // Copies the Message and the cache; the count and the links are cleared.
    CachedMessage& operator=(const CachedMessage& other);

    const Message& GetMessage() const { return m_message; }
    MessageLocation* Location() const { return m_location; }
    uint32_t ReferenceCount() const { return m_referenceCount; }
    // The record moved (the index shifted it), or went (null).
    void CreatorMoved(MessageLocation* location) { m_location = location; }

private:
    friend class MessageCache;

    Message m_message;
    MessageCache* m_cache;
    MessageLocation* m_location;
    uint32_t m_referenceCount = 0;
    CachedMessage* m_nextFree = nullptr;
    CachedMessage* m_previousFree = nullptr;
    bool m_free = false;
};
