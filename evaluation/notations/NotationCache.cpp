#include "evaluation/notations/NotationCache.h"

#include <vector>

#include "foundation/lifetime/ProcessWide.h"
#include "sites/MessageFileError.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationFile.h"
#include "runtime/logs/EMsg.h"

NotationCache& NotationCache::TheNotationCache() {
    static ProcessWide<NotationCache> cache;
    return *cache;
}

NotationCache::NotationCache() : ItemEntryCache(cCapacity) {}

bool NotationCache::Evict(CachedNotation& notation) {
    try {
        notation.Flush();
    } catch (const MessageFileError&) {
        EMsg::DebugMessage("NotationCache: a changed notation could not be written; kept");
        return false;
    }
    return ItemEntryCache::Evict(notation);
}

void NotationCache::ReleaseAll(const NotationFile& file) {
    ReleaseWhere([&](const CachedNotation& n) {
        return n.Location() && n.Location()->File().ExistingNotationFile() == &file;
    });
}

void NotationCache::FlushDirty(const Site& site) {
    std::vector<CachedNotation*> dirty;
    for (CachedNotation* notation : Entries())
        if (notation->Dirty() && notation->Location() && notation->Location()->GetSite() == &site)
            dirty.push_back(notation);
    MessageFile* failed = nullptr;
    int32_t errorNumber = 0;
    for (CachedNotation* notation : dirty) {
        try {
            notation->Flush();
        } catch (const MessageFileError& error) {
            if (failed) continue;
            failed = error.File() ? error.File() : &notation->Location()->File();
            errorNumber = error.ErrorNumber();
        }
    }
    if (failed) throw MessageFileError(failed, errorNumber);
}

CachedNotation* NotationCache::AddCachedNotation(const MessageLocation& location) { return AddEntry(location); }

void NotationCache::DeleteCachedNotation(CachedNotation* notation) { DeleteEntry(notation); }
