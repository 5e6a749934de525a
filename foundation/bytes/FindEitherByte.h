// FindEitherByte: the first of two byte values in a span, the scan shared by
// the readers that stop at either of two bytes (line breaks, markup). Where
// SSE2 is there it looks at 16 bytes at a time (loads stay inside the span),
// and byte by byte for the rest; FindEitherBytePlain is the byte-by-byte
// scan alone, the fallback and the reference in tests. Pure functions, safe
// from any thread; they never throw.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/bytes/ConstData.h"

// The first byte of [from, end) equal to first or second, or end.
inline const byte* FindEitherBytePlain(const byte* from, const byte* end, byte first, byte second) {
    while (from != end && *from != first && *from != second) ++from;
    return from;
}

inline const byte* FindEitherByte(const byte* from, const byte* end, byte first, byte second) {
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
    while (end - from >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, firsts), _mm_cmpeq_epi8(block, seconds)));
        if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
        from += 16;
    }
#endif
    return FindEitherBytePlain(from, end, first, second);
}

inline const char* FindEitherByte(const char* from, const char* end, char first, char second) {
    return reinterpret_cast<const char*>(FindEitherByte(reinterpret_cast<const byte*>(from),
                                                        reinterpret_cast<const byte*>(end), static_cast<byte>(first),
                                                        static_cast<byte>(second)));
}
