// NotationReference: a scoped, counted handle on an item's Notation in the
// notation cache: the arrow reads it, Set and SetMutable give it for
// writing (marking it changed). Hold it for one operation only. Main thread
// only.
#pragma once

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/ItemEntryReference.h"
#include "evaluation/notations/CachedNotation.h"
#include "evaluation/notations/NotationCache.h"

class NotationReference
    : private ItemEntryReference<CachedNotation, NotationCache, &NotationCache::TheNotationCache> {
public:
    // Reads the notation when it is not cached; MessageFileError when it
    // cannot be read.
    explicit NotationReference(const MessageLocation& item) : ItemEntryReference(item) {}

    const Notation* operator->() const { return &HeldEntry().GetNotation(); }
    const Notation& operator*() const { return HeldEntry().GetNotation(); }
    // For a change: marks it changed and stamps date changed.
    Notation* Set() { return HeldEntry().SettableNotation(); }
    // For a change that must not stamp date changed.
    Notation* SetMutable() { return HeldEntry().SetMutableNotation(); }
};
