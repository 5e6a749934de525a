// ItemEntryReference: the part MessageReference and NotationReference
// share: a scoped, counted hold on one item's entry in an ItemEntryCache
// (theCache() names the process-wide cache). Making it adds a reference,
// making the entry when the item has none; ending it drops the reference.
// The cache keeps the entry; the reference only pins it. Hold it for one
// operation only. Main thread only.
#pragma once

class MessageLocation;

template <typename Entry, typename Cache, Cache& (*theCache)()>
class ItemEntryReference {
public:
    ItemEntryReference(const ItemEntryReference&) = delete;
    ItemEntryReference& operator=(const ItemEntryReference&) = delete;

protected:
    // Whatever making the entry throws passes on, nothing held.
    explicit ItemEntryReference(const MessageLocation& item) : m_entry(theCache().AddReference(item)) {}
    ~ItemEntryReference() { theCache().DeleteCacheReference(m_entry); }

    Entry& HeldEntry() const { return *m_entry; }

private:
    Entry* m_entry;
};
