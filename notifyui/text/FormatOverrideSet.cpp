#include "notifyui/text/FormatOverrideSet.h"

#include <algorithm>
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

bool FormatOverrideSet::Find(UStringRef<UTF8> key, UStringRef<UTF8>& value) const {
    const auto found = std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                        [](const Pair& pair, UStringRef<UTF8> sought) { return LessUTF8(pair.key, sought); });
    if (found == m_pairs.end() || !(found->key == key)) return false;
    value = found->value;
    return true;
}

UStringRef<UTF8> FormatOverrideSet::operator[](UStringRef<UTF8> key) const {
    UStringRef<UTF8> value;
    if (!Find(key, value)) throw FormatOverrideNotFound();
    return value;
}
