#include "evaluation/content/MessageCache.h"

#include "evaluation/MessageLocation.h"
#include "evaluation/content/CachedMessage.h"

MessageCache& MessageCache::TheMessageCache() {
    static MessageCache cache;
    return cache;
}

void MessageCache::UnlinkFree(CachedMessage* message) {
    if (!message->m_free) return;
    (message->m_previousFree ? message->m_previousFree->m_nextFree : m_freeHead) = message->m_nextFree;
    (message->m_nextFree ? message->m_nextFree->m_previousFree : m_freeTail) = message->m_previousFree;
    message->m_nextFree = message->m_previousFree = nullptr;
    message->m_free = false;
}

void MessageCache::PushFree(CachedMessage* message) {
    message->m_previousFree = nullptr;
    message->m_nextFree = m_freeHead;
    (m_freeHead ? m_freeHead->m_previousFree : m_freeTail) = message;
    m_freeHead = message;
    message->m_free = true;
}

CachedMessage* MessageCache::AddReference(const MessageLocation& location) {
    CachedMessage* message = location.GetMessage();
    if (message) {
        if (message->m_referenceCount == 0) UnlinkFree(message);
    } else {
        message = AddCachedMessage(location);
    }
    ++message->m_referenceCount;
    return message;
}

void MessageCache::DeleteCacheReference(CachedMessage* message) {
    if (!message || message->m_referenceCount == 0) return;
    if (--message->m_referenceCount > 0) return;
    // An entry whose record left the index has nobody to serve any more.
    if (!message->m_location) {
        DeleteCachedMessage(message);
        return;
    }
    PushFree(message);
}

CachedMessage* MessageCache::AddCachedMessage(const MessageLocation& location) {
    // At capacity the entry released longest ago makes room; with every
    // entry referenced the cache grows past its capacity.
    if (m_count >= m_capacity && m_freeTail) DeleteCachedMessage(m_freeTail);
    // The cache is the record's own: it links the entry into the record.
    auto* message = new CachedMessage(const_cast<MessageLocation&>(location), this);
    m_entries.insert(message);
    ++m_count;
    return message;
}

void MessageCache::DeleteCachedMessage(CachedMessage* message) {
    if (!message) return;
    UnlinkFree(message);
    m_entries.erase(message);
    delete message;
    --m_count;
}

void MessageCache::ReleaseAll() {
    while (m_freeTail) DeleteCachedMessage(m_freeTail);
}

void MessageCache::ReleaseAll(const MessageFile& file) {
    for (CachedMessage* message = m_freeHead; message;) {
        CachedMessage* next = message->m_nextFree;
        if (message->m_location && &message->m_location->File() == &file) DeleteCachedMessage(message);
        message = next;
    }
}
