#include "formats/mime/DelimiterPattern.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/bytes/ProcessorFeatures.h"
#include "foundation/streams/LineCutter.h"

namespace {

// A line that matched all but this many pattern bytes began with "--" boundary.
constexpr uint32_t cDelimiterSlack = 2;

#if defined(__x86_64__)
// Looks at 32 candidate positions a step, from `p` (> runStart) while all
// loads stay before `end`: a candidate follows CR or LF and holds the
// prefix's first two bytes and its last one; each is then compared whole.
// Returns the first full match, or nullptr with p at the first position not
// yet looked at.
__attribute__((target("avx2"))) const byte* FindWide(const byte*& pRef, const byte* end, const byte* prefix,
                                                      uint32_t length) {
    const byte* p = pRef;
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i first = _mm256_set1_epi8(static_cast<char>(prefix[0]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(prefix[1]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(prefix[length - 1]));
    // The loads reach p + length + 31 at most (length >= 2).
    while (static_cast<size_t>(end - p) >= size_t{length} + 32) {
        // Asked for ahead of the loads: a long body streams from memory.
        __builtin_prefetch(p + 2048);
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + length - 1));
        const __m256i lineStart = _mm256_or_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(before, lf));
        const __m256i ends = _mm256_and_si256(_mm256_cmpeq_epi8(at, first), _mm256_cmpeq_epi8(tail, last));
        const __m256i both =
            _mm256_and_si256(_mm256_and_si256(lineStart, ends), _mm256_cmpeq_epi8(next, second));
        uint32_t candidates = static_cast<uint32_t>(_mm256_movemask_epi8(both));
        while (candidates != 0) {
            const byte* const hit = p + __builtin_ctz(candidates);
            if (std::memcmp(hit, prefix, length) == 0) {
                pRef = hit;
                return hit;
            }
            candidates &= candidates - 1;
        }
        p += 32;
    }
    pRef = p;
    return nullptr;
}
#endif

}  // namespace

void DelimiterPattern::Set(ConstData boundary) {
    if (boundary.Length() > cMaxBoundaryLength) throw MultipartBoundaryTooLong();
    m_bytes[0] = '-';
    m_bytes[1] = '-';
    if (!boundary.IsEmpty()) std::memcpy(m_bytes + 2, boundary.Start(), boundary.Length());
    m_bytes[2 + boundary.Length()] = '-';
    m_bytes[3 + boundary.Length()] = '-';
    m_length = boundary.Length() + 4;
}

const byte* DelimiterPattern::FindDelimiterLinePlain(const byte* runStart, const byte* from, const byte* end) const {
    const uint32_t prefixLength = m_length - cDelimiterSlack;
    const byte* p = from;
    while (static_cast<size_t>(end - p) >= prefixLength) {
        const void* hit = ::memmem(p, static_cast<size_t>(end - p), m_bytes, prefixLength);
        if (!hit) break;
        const byte* const at = static_cast<const byte*>(hit);
        if (at == runStart || LineCutter::IsBreakByte(at[-1])) return at;
        p = at + 1;
    }
    return end;
}

const byte* DelimiterPattern::FindDelimiterLine(const byte* runStart, const byte* from, const byte* end) const {
#if defined(__x86_64__)
    const uint32_t prefixLength = m_length - cDelimiterSlack;
    if (ProcessorFeatures::HasAvx2() && static_cast<size_t>(end - from) >= size_t{prefixLength} + 33) {
        const byte* p = from;
        if (p == runStart) {
            if (std::memcmp(p, m_bytes, prefixLength) == 0) return p;
            ++p;
        }
        if (const byte* hit = FindWide(p, end, m_bytes, prefixLength)) return hit;
        return FindDelimiterLinePlain(runStart, p, end);
    }
#endif
    return FindDelimiterLinePlain(runStart, from, end);
}
