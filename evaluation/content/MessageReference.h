// MessageReference: a scoped, counted handle on an item's parsed header in
// the message cache; the arrow gives the Message. Hold it for one operation
// only. Main thread only.
#pragma once

#include "evaluation/content/Message.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/CachedMessage.h"
#include "evaluation/content/ItemEntryReference.h"
#include "evaluation/content/MessageCache.h"

class MessageReference : private ItemEntryReference<CachedMessage, MessageCache, &MessageCache::TheMessageCache> {
public:
    // Reads the header when it is not cached; the file layer's exceptions pass on.
    explicit MessageReference(const MessageLocation& item) : ItemEntryReference(item) {}

    const Message* operator->() const { return &HeldEntry().GetMessage(); }
    const Message& operator*() const { return HeldEntry().GetMessage(); }
};
