// FormatOverrideSet: the translations of one ".xlat" text as (key, value)
// views into that text, sorted by key, then value. Lines end at every CR and
// every LF (CR LF ends a line and then an empty one); a line's key runs to
// its first tab, its value starts after its last tab; a line without a tab
// or beginning with one adds nothing. Bytes are taken as they are (no
// trimming, no unescaping, no UTF-8 test; a byte-order mark stays in the
// first key). The set does not own the text, which must outlive it. Built
// once, then read by one thread.
#pragma once

#include <vector>

#include "notifyui/text/FormatVariables.h"

class FormatOverrideSet {
public:
    struct Pair {
        UStringRef<UTF8> key;
        UStringRef<UTF8> value;
    };

    FormatOverrideSet() = default;
    // Parses the text in one pass; throws std::bad_alloc only.
    explicit FormatOverrideSet(UStringRef<UTF8> text);
    FormatOverrideSet(const FormatOverrideSet&) = delete;
    FormatOverrideSet& operator=(const FormatOverrideSet&) = delete;

    // The value of the key (of a key on several lines, the value that sorts
    // first); FormatOverrideNotFound when the set lacks it.
    UStringRef<UTF8> operator[](UStringRef<UTF8> key) const;
    // The same search without the exception: false when the key is absent.
    bool Find(UStringRef<UTF8> key, UStringRef<UTF8>& value) const;

    const std::vector<Pair>& Pairs() const { return m_pairs; }

private:
    std::vector<Pair> m_pairs;
};
