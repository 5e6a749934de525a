#include "evaluation/content/MessageCache.h"

#include "evaluation/MessageLocation.h"
#include "evaluation/content/CachedMessage.h"

namespace {

// A parsed header is only ever re-read, so evicting one never fails.
bool EvictMessage(CachedMessage& message) {
    MessageCache::TheMessageCache().DeleteCachedMessage(&message);
    return true;
}

}  // namespace

MessageCache& MessageCache::TheMessageCache() {
    static MessageCache cache;
    return cache;
}

MessageCache::MessageCache() : ItemEntryCache(cCapacity, &EvictMessage) {}

CachedMessage* MessageCache::AddCachedMessage(const MessageLocation& location) { return AddEntry(location); }

void MessageCache::DeleteCachedMessage(CachedMessage* message) { DeleteEntry(message); }
