#include "notifyui/text/FormatOverrideSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "notifyui/text/FormatErrors.h"

namespace {

bool LessPair(const FormatOverrideSet::Pair& a, const FormatOverrideSet::Pair& b) {
    const int byKey = CompareUTF8(a.key, b.key);
    if (byKey != 0) return byKey < 0;
    return LessUTF8(a.value, b.value);
}

const uint8_t* LineEnd(const uint8_t* from, const uint8_t* end) {
    for (const uint8_t* p = from; p < end; ++p) {
        if (*p == '\r' || *p == '\n') return p;
    }
    return end;
}

// How many bytes from `from` on a and b share, up to common; eight at a time
// where the machine's byte order lets the first differing one be counted.
uint32_t SharedBytes(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t common) {
    if constexpr (std::endian::native == std::endian::little) {
        while (from + 8 <= common) {
            uint64_t wordA;
            uint64_t wordB;
            std::memcpy(&wordA, a + from, 8);
            std::memcpy(&wordB, b + from, 8);
            if (wordA != wordB) return from + static_cast<uint32_t>(std::countr_zero(wordA ^ wordB) / 8);
            from += 8;
        }
    }
    while (from < common && a[from] == b[from]) ++from;
    return from;
}

}  // namespace

FormatOverrideSet::FormatOverrideSet(UStringRef<UTF8> text) {
    const uint8_t* end = text.end;
    const uint8_t* line = text.begin;
    while (line && line <= end) {
        const uint8_t* stop = LineEnd(line, end);
        const size_t length = static_cast<size_t>(stop - line);
        const auto* firstTab = length ? static_cast<const uint8_t*>(std::memchr(line, '\t', length)) : nullptr;
        if (firstTab && firstTab != line) {
            const auto* lastTab = static_cast<const uint8_t*>(memrchr(line, '\t', length));
            m_pairs.push_back(Pair{UStringRef<UTF8>{line, firstTab, false}, UStringRef<UTF8>{lastTab + 1, stop, false}});
        }
        if (stop == end) break;
        line = stop + 1;
    }
    std::sort(m_pairs.begin(), m_pairs.end(), LessPair);
}

// A binary search for the first pair not less than key that remembers how
// many leading bytes key shares with the pairs on either side of the range:
// every pair between shares at least the smaller count, so each step
// compares only the bytes after it. Keys with long common beginnings (and a
// key on many lines) then cost one pass over the key, not one per step.
bool FormatOverrideSet::Find(UStringRef<UTF8> key, UStringRef<UTF8>& value) const {
    const uint32_t keyLength = key.Length();
    size_t low = 0;
    size_t high = m_pairs.size();
    uint32_t sharedLow = 0;   // with the pair before low
    uint32_t sharedHigh = 0;  // with the pair at high
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const UStringRef<UTF8> probe = m_pairs[middle].key;
        const uint32_t probeLength = probe.Length();
        const uint32_t common = std::min(probeLength, keyLength);
        const uint32_t shared = SharedBytes(probe.begin, key.begin, std::min(sharedLow, sharedHigh), common);
        const bool less = shared < common ? probe.begin[shared] < key.begin[shared] : probeLength < keyLength;
        if (less) {
            low = middle + 1;
            sharedLow = shared;
        } else {
            high = middle;
            sharedHigh = shared;
        }
    }
    if (low == m_pairs.size() || !(m_pairs[low].key == key)) return false;
    value = m_pairs[low].value;
    return true;
}

UStringRef<UTF8> FormatOverrideSet::operator[](UStringRef<UTF8> key) const {
    UStringRef<UTF8> value;
    if (!Find(key, value)) throw FormatOverrideNotFound();
    return value;
}
