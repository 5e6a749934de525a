#include "evaluation/content/MessageCache.h"

#include "evaluation/MessageLocation.h"
#include "evaluation/content/CachedMessage.h"

MessageCache& MessageCache::TheMessageCache() {
    static MessageCache& cache = *new MessageCache;
    return cache;
}

MessageCache::MessageCache() : ItemEntryCache(cCapacity) {}

CachedMessage* MessageCache::AddCachedMessage(const MessageLocation& location) { return AddEntry(location); }

void MessageCache::DeleteCachedMessage(CachedMessage* message) { DeleteEntry(message); }
