// MessageReference: a scoped, counted handle on an item's parsed header in
// the message cache; the arrow gives the Message. Hold it for one operation
// only. Main thread only.
#pragma once

#include "evaluation/Message.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/content/CachedMessage.h"
#include "evaluation/content/MessageCache.h"

class MessageReference {
public:
    // Reads the header when it is not cached; the file layer's exceptions pass on.
    explicit MessageReference(const MessageLocation& item)
        : m_message(MessageCache::TheMessageCache().AddReference(item)) {}
    ~MessageReference() { MessageCache::TheMessageCache().DeleteCacheReference(m_message); }
    MessageReference(const MessageReference&) = delete;
    MessageReference& operator=(const MessageReference&) = delete;

    const Message* operator->() const { return &m_message->GetMessage(); }
    const Message& operator*() const { return m_message->GetMessage(); }

private:
    CachedMessage* m_message;
};
