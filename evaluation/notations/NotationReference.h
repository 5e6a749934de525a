// NotationReference: a scoped, counted handle on an item's Notation in the
// notation cache: the arrow reads it, Set and SetMutable give it for
// writing (marking it changed). Hold it for one operation only. Main thread
// only.
#pragma once

#include "evaluation/MessageLocation.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationCache.h"

class NotationReference {
public:
    // Reads the notation when it is not cached; MessageFileError when it
    // cannot be read.
    explicit NotationReference(const MessageLocation& item)
        : m_notation(NotationCache::TheNotationCache().AddReference(item)) {}
    ~NotationReference() { NotationCache::TheNotationCache().DeleteCacheReference(m_notation); }
    NotationReference(const NotationReference&) = delete;
    NotationReference& operator=(const NotationReference&) = delete;

    const Notation* operator->() const { return &m_notation->GetNotation(); }
    const Notation& operator*() const { return m_notation->GetNotation(); }
    // For a change: marks it changed and stamps date changed.
    Notation* Set() { return m_notation->SettableNotation(); }
    // For a change that must not stamp date changed.
    Notation* SetMutable() { return m_notation->SetMutableNotation(); }

private:
    CachedNotation* m_notation;
};
