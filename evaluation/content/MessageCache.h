// MessageCache: the bounded cache of parsed item headers (CachedMessage),
// 1250 entries, reached through MessageReference. An entry whose last
// reference goes stays cached, idle, as the most recently released; a new
// entry at capacity replaces the idle entry released longest ago. With every
// entry referenced the cache grows past its capacity instead of failing. The
// cache owns its entries; the index record links to its entry (see
// ItemEntryCache). Process-wide singleton; main thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/ItemEntryCache.h"
#include "evaluation/content/CachedMessage.h"


class MessageCache : public ItemEntryCache<CachedMessage, MessageCache> {
public:
    static constexpr uint32_t cCapacity = 1250;

    // Created on first use.
    static MessageCache& TheMessageCache();

    // A new entry for the record (the file layer's exceptions pass on): at
    // capacity the idle entry released longest ago is deleted first; with
    // none idle the capacity is passed.
    CachedMessage* AddCachedMessage(const MessageLocation& location);
    // Takes an entry out of the cache and destroys it; null: nothing.
    void DeleteCachedMessage(CachedMessage* message);

private:
    MessageCache();
    template <typename> friend class ProcessWide;
};
