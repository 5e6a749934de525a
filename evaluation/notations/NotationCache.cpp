#include "evaluation/notations/NotationCache.h"

#include <vector>

#include "evaluation/MessageFileError.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationFile.h"
#include "runtime/logs/EMsg.h"

namespace {

// A changed notation is written before it goes. When the write fails (a full
// disk) the change stays cached and dirty to be written later, and the cache
// goes past its capacity meanwhile; the file's next flush reports the failure
// to the index.
bool EvictNotation(CachedNotation& notation) {
    try {
        notation.Flush();
    } catch (const MessageFileError&) {
        EMsg::DebugMessage("NotationCache: a changed notation could not be written; kept");
        return false;
    }
    NotationCache::TheNotationCache().DeleteCachedNotation(&notation);
    return true;
}

}  // namespace

NotationCache& NotationCache::TheNotationCache() {
    static NotationCache cache;
    return cache;
}

NotationCache::NotationCache() : ItemEntryCache(cCapacity, &EvictNotation) {}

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
