#include "evaluation/content/MessageCache.h"

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/CachedMessage.h"
#include "foundation/lifetime/ProcessWide.h"

MessageCache& MessageCache::TheMessageCache() {
    static ProcessWide<MessageCache> cache;
    return *cache;
}

MessageCache::MessageCache() : ItemEntryCache(cCapacity) {}

CachedMessage* MessageCache::AddCachedMessage(const MessageLocation& location) { return AddEntry(location); }

void MessageCache::DeleteCachedMessage(CachedMessage* message) { DeleteEntry(message); }
