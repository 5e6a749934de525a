#include "evaluation/notations/NotationCache.h"

#include <vector>

#include "sites/MessageFileError.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationFile.h"
#include "runtime/logs/EMsg.h"

NotationCache& NotationCache::TheNotationCache() {
    static NotationCache cache;
    return cache;
}

void NotationCache::UnlinkFree(CachedNotation* notation) {
    if (!notation->m_free) return;
    (notation->m_previousFree ? notation->m_previousFree->m_nextFree : m_freeHead) = notation->m_nextFree;
    (notation->m_nextFree ? notation->m_nextFree->m_previousFree : m_freeTail) = notation->m_previousFree;
    notation->m_nextFree = notation->m_previousFree = nullptr;
    notation->m_free = false;
}

void NotationCache::PushFree(CachedNotation* notation) {
    notation->m_previousFree = nullptr;
    notation->m_nextFree = m_freeHead;
    (m_freeHead ? m_freeHead->m_previousFree : m_freeTail) = notation;
    m_freeHead = notation;
    notation->m_free = true;
}

CachedNotation* NotationCache::AddReference(const MessageLocation& location) {
    CachedNotation* notation = location.GetNotation();
    if (notation) {
        if (notation->m_referenceCount == 0) UnlinkFree(notation);
    } else {
        notation = AddCachedNotation(location);
    }
    ++notation->m_referenceCount;
    return notation;
}

void NotationCache::DeleteCacheReference(CachedNotation* notation) {
    if (!notation || notation->m_referenceCount == 0) return;
    if (--notation->m_referenceCount > 0) return;
    if (!notation->m_location) {
        DeleteCachedNotation(notation);
        return;
    }
    PushFree(notation);
}

CachedNotation* NotationCache::AddCachedNotation(const MessageLocation& location) {
    if (m_count >= m_capacity && m_freeTail) {
        CachedNotation* victim = m_freeTail;
        try {
            victim->Flush();
            DeleteCachedNotation(victim);
        } catch (const MessageFileError&) {
            // The change stays cached (and dirty) to be written later; the
            // cache goes past its capacity meanwhile. The file's next flush
            // reports the failure to the index.
            UnlinkFree(victim);
            PushFree(victim);
            try {
                EMsg::DebugMessage("NotationCache: a changed notation could not be written; kept");
            } catch (const std::exception&) {
                // Nobody to tell.
            }
        }
    }
    // The cache is the record's own: it links the entry into the record.
    auto* notation = new CachedNotation(const_cast<MessageLocation&>(location), this);
    m_entries.insert(notation);
    ++m_count;
    return notation;
}

void NotationCache::DeleteCachedNotation(CachedNotation* notation) {
    if (!notation) return;
    UnlinkFree(notation);
    m_entries.erase(notation);
    delete notation;
    --m_count;
}

template <typename Select>
void NotationCache::ReleaseWhere(Select select) {
    for (CachedNotation* notation = m_freeHead; notation;) {
        CachedNotation* next = notation->m_nextFree;
        if (select(*notation)) DeleteCachedNotation(notation);
        notation = next;
    }
}

void NotationCache::ReleaseAll() {
    ReleaseWhere([](const CachedNotation&) { return true; });
}

void NotationCache::ReleaseAll(const MessageFile& file) {
    ReleaseWhere([&](const CachedNotation& n) { return n.m_location && &n.m_location->File() == &file; });
}

void NotationCache::ReleaseAll(const NotationFile& file) {
    ReleaseWhere([&](const CachedNotation& n) {
        return n.m_location && n.m_location->File().ExistingNotationFile() == &file;
    });
}

void NotationCache::FlushDirty(const Site& site) {
    std::vector<CachedNotation*> dirty;
    for (CachedNotation* notation : m_entries)
        if (notation->m_dirty && notation->m_location && notation->m_location->GetSite() == &site)
            dirty.push_back(notation);
    MessageFile* failed = nullptr;
    int32_t errorNumber = 0;
    for (CachedNotation* notation : dirty) {
        try {
            notation->Flush();
        } catch (const MessageFileError& error) {
            if (failed) continue;
            failed = error.File() ? error.File() : &notation->m_location->File();
            errorNumber = error.ErrorNumber();
        }
    }
    if (failed) throw MessageFileError(failed, errorNumber);
}
