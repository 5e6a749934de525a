#include "foundation/strings/ConstCString.h"

#include <cstring>

uint32_t ConstCString::Length() const { return static_cast<uint32_t>(std::strlen(m_text)); }

int32_t Compare(ConstCString a, ConstCString b) {
    if (a.Text() == b.Text()) return 0;
    for (uint32_t i = 0;; ++i) {
        if (a[i] != b[i] || a[i] == 0) return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
    }
}

int32_t Compare(ConstCString a, ConstData d) {
    // No shortcut for a span that starts at a's text: it may be a shorter or
    // longer part of it, so the bytes decide.
    for (uint32_t i = 0;; ++i) {
        const byte x = a[i];
        if (i == d.Length()) return static_cast<int32_t>(x);  // the end of d counts as a 0 byte
        if (x == 0) return -1;
        if (x != d[i]) return static_cast<int32_t>(x) - static_cast<int32_t>(d[i]);
    }
}
