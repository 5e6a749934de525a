// The ".xlat" reader on arbitrary bytes: every pair is a key without line
// breaks or tabs, not empty, and a value without line breaks or tabs; the
// pairs are sorted and each key's lookup finds its first value; the number
// of pairs is the number of lines with a tab after their first byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/FormatOverrideSet.h"

namespace {

bool HasBreakOrTab(UStringRef<UTF8> text) {
    for (const uint8_t* p = text.begin; p < text.end; ++p) {
        if (*p == '\r' || *p == '\n' || *p == '\t') return true;
    }
    return false;
}

size_t LinesWithAKey(const uint8_t* data, size_t size) {
    size_t count = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\r' && data[i] != '\n') continue;
        const void* tab = std::memchr(data + lineStart, '\t', i - lineStart);
        if (tab && tab != data + lineStart) ++count;
        lineStart = i + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const FormatOverrideSet set(UStringRef<UTF8>{data, data + size, false});
    const auto& pairs = set.Pairs();
    if (pairs.size() != LinesWithAKey(data, size)) std::abort();
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].key.IsEmpty() || HasBreakOrTab(pairs[i].key) || HasBreakOrTab(pairs[i].value)) std::abort();
        if (pairs[i].key.begin < data || pairs[i].value.end > data + size) std::abort();
        if (i > 0) {
            const int byKey = CompareUTF8(pairs[i - 1].key, pairs[i].key);
            if (byKey > 0 || (byKey == 0 && CompareUTF8(pairs[i - 1].value, pairs[i].value) > 0)) std::abort();
        }
        const bool first = i == 0 || !(pairs[i - 1].key == pairs[i].key);
        if (first && !(set[pairs[i].key] == pairs[i].value)) std::abort();
    }
    try {
        set[UStringRef<UTF8>{data, data + (size < 8 ? size : 8), false}];
    } catch (const FormatOverrideNotFound&) {
        // Most prefixes are no key: the miss is the answer.
    }
    return 0;
}
