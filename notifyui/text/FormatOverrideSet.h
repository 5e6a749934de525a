// FormatOverrideSet: the translations of one ".xlat" text as (key, value)
// views into that text, sorted by key, then value. Lines end at every CR and
// every LF (CR LF ends a line and then an empty one); a line's key runs to
// its first tab, its value starts after its last tab; a line without a tab
// or beginning with one adds nothing. Bytes are taken as they are (no
// trimming, no unescaping, no UTF-8 test; a byte-order mark stays in the
// first key). Each distinct key is indexed by a hash of its bytes, with its
// first value and that value's plan (FormatPlan.h), so looking a text up and
// composing it cost neither a search nor a walk over the translation. The
// set does not own the text, which must outlive it. Built once, then read by
// one thread.
#pragma once

#include <vector>

#include "notifyui/text/FormatPlan.h"
#include "notifyui/text/FormatVariables.h"

class FormatOverrideSet {
public:
    struct Pair {
        UStringRef<UTF8> key;
        UStringRef<UTF8> value;
    };

    FormatOverrideSet() = default;
    // Parses the text in one pass and indexes its keys; throws std::bad_alloc
    // only.
    explicit FormatOverrideSet(UStringRef<UTF8> text);
    FormatOverrideSet(const FormatOverrideSet&) = delete;
    FormatOverrideSet& operator=(const FormatOverrideSet&) = delete;

    // The value of the key (of a key on several lines, the value that sorts
    // first); FormatOverrideNotFound when the set lacks it.
    UStringRef<UTF8> operator[](UStringRef<UTF8> key) const;
    // The same search without the exception: false when the key is absent.
    bool Find(UStringRef<UTF8> key, UStringRef<UTF8>& value) const;
    // The same, with the value's plan: null when the key and value do not
    // compose as they are (the plain path then settles the outcome).
    bool Find(UStringRef<UTF8> key, UStringRef<UTF8>& value, const FormatPlan*& plan) const;

    const std::vector<Pair>& Pairs() const { return m_pairs; }

private:
    // A distinct key: its first pair and that value's plan.
    struct Entry {
        uint32_t pair;
        bool planned;
        FormatPlan plan;
    };
    // An open-addressed slot: the high half of the key's hash, and its entry
    // + 1 (0: free).
    struct Slot {
        uint32_t tag;
        uint32_t entry;
    };

    void Index();
    const Entry* Lookup(UStringRef<UTF8> key) const;

    std::vector<Pair> m_pairs;
    std::vector<Entry> m_entries;  // one per distinct key, in key order
    std::vector<FormatPlanPiece> m_pieces;
    std::vector<Slot> m_slots;  // a power of two, at most half in use
};
