#include "notifyui/text/FormatOverrideSet.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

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

uint64_t HashOf(UStringRef<UTF8> key) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(key.begin), key.Length()));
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
    Index();
}

// Each distinct key with its first value (the one sorting first) and that
// value's plan, then the slots, filled once every plan's pieces have their
// final place.
void FormatOverrideSet::Index() {
    // Most keys are distinct and most translations a few pieces: room for
    // that up front spares the growing copies.
    constexpr size_t cPiecesPerValue = 4;
    m_entries.reserve(m_pairs.size());
    m_pieces.reserve(m_pairs.size() * cPiecesPerValue);
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        if (i > 0 && m_pairs[i].key == m_pairs[i - 1].key) continue;
        Entry& entry = m_entries.emplace_back(Entry{static_cast<uint32_t>(i), false, FormatPlan{}});
        entry.planned = MakeFormatPlan(m_pairs[i].key, m_pairs[i].value, m_pieces, entry.plan);
    }
    uint32_t pieceAt = 0;
    for (Entry& entry : m_entries) {
        if (!entry.planned) continue;
        entry.plan.pieces = m_pieces.data() + pieceAt;
        pieceAt += entry.plan.pieceCount;
    }
    if (m_entries.empty()) return;
    size_t slots = 2;
    while (slots < 2 * m_entries.size()) slots *= 2;
    m_slots.assign(slots, Slot{0, 0});
    const size_t mask = slots - 1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const uint64_t hash = HashOf(m_pairs[m_entries[i].pair].key);
        size_t at = hash & mask;
        while (m_slots[at].entry != 0) at = (at + 1) & mask;
        m_slots[at] = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(i + 1)};
    }
}

const FormatOverrideSet::Entry* FormatOverrideSet::Lookup(UStringRef<UTF8> key) const {
    if (m_slots.empty()) return nullptr;
    const uint64_t hash = HashOf(key);
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot slot = m_slots[at];
        if (slot.entry == 0) return nullptr;
        if (slot.tag != tag) continue;
        const Entry& entry = m_entries[slot.entry - 1];
        if (m_pairs[entry.pair].key == key) return &entry;
    }
}

bool FormatOverrideSet::Find(UStringRef<UTF8> key, UStringRef<UTF8>& value, const FormatPlan*& plan) const {
    const Entry* entry = Lookup(key);
    if (!entry) return false;
    value = m_pairs[entry->pair].value;
    plan = entry->planned ? &entry->plan : nullptr;
    return true;
}

bool FormatOverrideSet::Find(UStringRef<UTF8> key, UStringRef<UTF8>& value) const {
    const FormatPlan* plan = nullptr;
    return Find(key, value, plan);
}

UStringRef<UTF8> FormatOverrideSet::operator[](UStringRef<UTF8> key) const {
    UStringRef<UTF8> value;
    if (!Find(key, value)) throw FormatOverrideNotFound();
    return value;
}
