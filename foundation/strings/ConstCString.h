// ConstCString: a view of a NUL-terminated text, never owning it and never
// null, compared in unsigned byte order with other texts and with byte spans.
// A plain value; the viewed text must outlive it.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

class ConstCString {
public:
    // A null text is viewed as the empty text.
    ConstCString(const char* text) : m_text(text ? text : "") {}  // NOLINT: implicit on purpose

    const char* Text() const { return m_text; }
    byte operator[](uint32_t i) const { return static_cast<byte>(m_text[i]); }
    // The number of bytes before the NUL.
    uint32_t Length() const;
    // The bytes before the NUL.
    operator ConstData() const { return ConstData(m_text, Length()); }  // NOLINT

private:
    const char* m_text;
};

// 0 when both view the same text; else a[i] - b[i] of the unsigned bytes at
// the first position where they differ or where a ends.
int32_t Compare(ConstCString a, ConstCString b);
// The bytes in order, the end of d counting as a 0 byte: -1 when a ends while
// d still has bytes, otherwise a[i] - d[i] at the first mismatch (0 when equal).
int32_t Compare(ConstCString a, ConstData d);

inline bool operator==(ConstCString a, ConstCString b) { return Compare(a, b) == 0; }
inline bool operator==(ConstCString a, ConstData d) { return Compare(a, d) == 0; }
inline bool operator>=(ConstCString a, ConstCString b) { return Compare(a, b) >= 0; }
inline bool operator>=(ConstCString a, ConstData d) { return Compare(a, d) >= 0; }
