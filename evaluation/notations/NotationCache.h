// NotationCache: the bounded cache of item notations (CachedNotation), 166
// entries, reached through NotationReference. An entry whose last reference
// goes stays cached, idle, as the most recently released; a new entry at
// capacity replaces the idle entry released longest ago, written first when
// dirty. With every entry referenced, or when that write fails (the entry
// then stays cached and dirty, to be written later, and counts as released
// last), the cache grows past its capacity instead of failing. The cache
// owns its entries; the index record links to its entry (see
// ItemEntryCache). AddReference reads the notation when it is not cached:
// MessageFileError when it cannot be read. Process-wide singleton; main
// thread only.
#pragma once

#include <cstdint>

#include "evaluation/content/ItemEntryCache.h"
#include "evaluation/notations/CachedNotation.h"

class NotationFile;
class Site;

class NotationCache : public ItemEntryCache<CachedNotation, NotationCache> {
public:
    static constexpr uint32_t cCapacity = 166;

    // Created on first use.
    static NotationCache& TheNotationCache();

    // A new entry for the record, evicting the idle entry released longest
    // ago at capacity. MessageFileError when the notation cannot be read.
    CachedNotation* AddCachedNotation(const MessageLocation& location);
    // Takes an entry out of the cache and destroys it (writing it if dirty;
    // a failure is logged and the change lost); null: nothing.
    void DeleteCachedNotation(CachedNotation* notation);
    // Deletes every idle entry, or those of one content file, or those whose
    // content file's notation file is the given one.
    using ItemEntryCache::ReleaseAll;
    void ReleaseAll(const NotationFile& file);
    // Writes every cached, changed notation of the site's items; the first
    // failure passes on as MessageFileError after the others were tried.
    void FlushDirty(const Site& site);

private:
    NotationCache();
    template <typename> friend class ProcessWide;
    // A changed notation is written before it goes. When the write fails (a
    // full disk) the change stays cached and dirty to be written later, and
    // the cache goes past its capacity meanwhile; the file's next flush
    // reports the failure to the index.
    bool Evict(CachedNotation& notation) override;
};
