#include "foundation/streams/LineCutter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "foundation/bytes/FindEitherByte.h"
#include "foundation/bytes/ProcessorFeatures.h"

namespace {

constexpr byte cCR = '\r';
constexpr byte cLF = '\n';

// The steps of AllBreaksCRLF over [p, to), where byte p - 1 is inside the
// part checked: every byte must be an LF exactly when the byte before it is
// a CR. Each load of bytes is compared with LF and the load one byte earlier
// with CR; any difference is gathered in one register and looked at once a
// block, so a step is two loads, two compares and two logic operations.
// Where [p, to) holds a step or more, its last bytes short of a step are
// checked by one more step ending at `to` (the bytes it checks twice do no
// harm); shorter parts are left for the caller. False where some byte
// breaks the rule.
constexpr size_t cCRLFBlock = 256;

#if defined(__SSE2__)
bool CRLFSteps(const byte*& pRef, const byte* to) {
    const byte* p = pRef;
    const __m128i cr = _mm_set1_epi8(static_cast<char>(cCR));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(cLF));
    auto differ = [&](const byte* at) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        return _mm_xor_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, cr));
    };
    while (static_cast<size_t>(to - p) >= 64) {
        const byte* const blockEnd = static_cast<size_t>(to - p) >= cCRLFBlock ? p + cCRLFBlock : to;
        __m128i any = _mm_setzero_si128();
        for (; blockEnd - p >= 64; p += 64)
            any = _mm_or_si128(_mm_or_si128(_mm_or_si128(differ(p), differ(p + 16)), differ(p + 32)),
                               _mm_or_si128(any, differ(p + 48)));
        if (_mm_movemask_epi8(any) != 0) return false;
    }
    // A part of a step left, in a part of a step or more: the last 64 bytes
    // again, so no byte is left to the byte-by-byte rest.
    if (p != to && p - pRef >= 64) {
        p = to - 64;
        const __m128i any = _mm_or_si128(_mm_or_si128(differ(p), differ(p + 16)), _mm_or_si128(differ(p + 32), differ(p + 48)));
        if (_mm_movemask_epi8(any) != 0) return false;
        p = to;
    }
    pRef = p;
    return true;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i Differ32(const byte* at, __m256i cr, __m256i lf) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    return _mm256_xor_si256(_mm256_cmpeq_epi8(here, lf), _mm256_cmpeq_epi8(before, cr));
}

// The same 32 bytes a load where the processor has AVX2.
__attribute__((target("avx2"))) bool CRLFStepsWide(const byte*& pRef, const byte* to) {
    const byte* p = pRef;
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(cCR));
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(cLF));
    while (static_cast<size_t>(to - p) >= 64) {
        const byte* const blockEnd = static_cast<size_t>(to - p) >= cCRLFBlock ? p + cCRLFBlock : to;
        __m256i any = _mm256_setzero_si256();
        for (; blockEnd - p >= 64; p += 64)
            any = _mm256_or_si256(any, _mm256_or_si256(Differ32(p, cr, lf), Differ32(p + 32, cr, lf)));
        if (!_mm256_testz_si256(any, any)) return false;
    }
    if (p != to && p - pRef >= 64) {
        p = to - 64;
        const __m256i any = _mm256_or_si256(Differ32(p, cr, lf), Differ32(p + 32, cr, lf));
        if (!_mm256_testz_si256(any, any)) return false;
        p = to;
    }
    pRef = p;
    return true;
}
#endif

}  // namespace

const byte* LineCutter::FindBreak(const byte* from, const byte* end) { return FindEitherByte(from, end, '\r', '\n'); }

const byte* LineCutter::WholeLinesEnd(const byte* lineStart, const byte* end) {
    // A text byte right after a break byte starts a line: the greedy pairing
    // of the breaks before it cannot depend on what follows.
    for (const byte* p = end; p - lineStart >= 2; --p) {
        if (!IsBreakByte(p[-1]) && IsBreakByte(p[-2])) return p - 1;
    }
    return lineStart;
}

uint32_t LineCutter::LastBreakLength(const byte* lineStart, const byte* linesEnd) {
    // The breaks before linesEnd form one stretch of break bytes; it begins
    // at a line start (after a text byte, or at lineStart), so pair it up
    // from there.
    const byte* p = linesEnd;
    while (p != lineStart && IsBreakByte(p[-1])) --p;
    uint32_t length = 0;
    while (p != linesEnd) {
        length = BreakLength(p, linesEnd);
        p += length;
    }
    return length;
}

uint32_t LineCutter::CutOneLine(ConstData run, uint32_t position, LineReceiver& receiver) {
    const byte* const start = run.Start();
    const byte* const end = run.End();
    const byte* lineBreak = FindBreak(start, end);
    if (lineBreak != start) receiver.Receive(ConstData(start, lineBreak));
    if (lineBreak == end) return static_cast<uint32_t>(end - start);
    const uint32_t textLength = static_cast<uint32_t>(lineBreak - start);
    const uint32_t breakLength = BreakLength(lineBreak, end);
    receiver.ReceiveLineBreak(Range<uint32_t>{position + textLength, position + textLength + breakLength});
    return textLength + breakLength;
}

void LineCutter::CutLinesPlain(ConstData run, uint32_t position, LineReceiver& receiver) {
    while (!run.IsEmpty()) {
        const uint32_t used = CutOneLine(run, position, receiver);
        position += used;
        run = run.From(used);
    }
}

namespace {

// Bit i set where byte p[i] is CR or LF, for the 64 bytes from p.
#if defined(__SSE2__)
uint64_t BreakMask(const byte* p) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(cCR));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(cLF));
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(breaks))) << (16 * i);
    }
    return mask;
}
#else
uint64_t BreakMask(const byte* p) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(LineCutter::IsBreakByte(p[i])) << i;
    return mask;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) uint64_t BreakMaskWide(const byte* p) {
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(cCR));
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(cLF));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i lowBreaks = _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf));
    const __m256i highBreaks = _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf));
    return static_cast<uint32_t>(_mm256_movemask_epi8(lowBreaks)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(highBreaks))) << 32;
}
#endif

// CutLines with the masks of the given kind. `lineStart` is where the
// current line's text begins; a bit before it is the second byte of a pair
// already passed on.
template <uint64_t (*Mask)(const byte*)>
void CutLinesWith(ConstData run, uint32_t position, LineReceiver& receiver) {
    const byte* const start = run.Start();
    const byte* const end = run.End();
    const byte* lineStart = start;
    for (const byte* p = start; p < end; p += 64) {
        uint64_t mask = 0;
        if (end - p >= 64) {
            mask = Mask(p);
        } else {
            for (const byte* q = p; q != end; ++q)
                mask |= static_cast<uint64_t>(LineCutter::IsBreakByte(*q)) << (q - p);
        }
        for (; mask != 0; mask &= mask - 1) {
            const byte* const lineBreak = p + __builtin_ctzll(mask);
            if (lineBreak < lineStart) continue;
            if (lineBreak != lineStart) receiver.Receive(ConstData(lineStart, lineBreak));
            const uint32_t at = position + static_cast<uint32_t>(lineBreak - start);
            const uint32_t length = LineCutter::BreakLength(lineBreak, end);
            receiver.ReceiveLineBreak(Range<uint32_t>{at, at + length});
            lineStart = lineBreak + length;
        }
    }
    if (lineStart < end) receiver.Receive(ConstData(lineStart, end));
}

// AllBreaksCRLF with the steps of the given kind, the rest byte by byte.
template <bool (*Steps)(const byte*&, const byte*)>
bool AllBreaksCRLFWith(const byte* start, const byte* from, const byte* to, const byte* end) {
    if (from == to) return true;
    // The byte before `from` counts only as the partner of an LF there: a
    // lone CR before the span's part is no business of this check.
    if (*from == cLF && (from == start || from[-1] != cCR)) return false;
    // From here on each byte is checked against the one before it.
    const byte* p = from + 1;
    if (!Steps(p, to)) return false;
    for (; p < to; ++p) {
        if ((*p == cLF) != (p[-1] == cCR)) return false;
    }
    // The last byte of [from, to), a CR, pairs with the byte after it.
    return to[-1] != cCR || (to != end && *to == cLF);
}

#if !defined(__SSE2__)
bool CRLFSteps(const byte*&, const byte*) { return true; }
#endif

}  // namespace

bool LineCutter::AllBreaksCRLF(const byte* start, const byte* from, const byte* to, const byte* end) {
#if defined(__x86_64__)
    if (ProcessorFeatures::HasAvx2()) return AllBreaksCRLFWith<CRLFStepsWide>(start, from, to, end);
#endif
    return AllBreaksCRLFWith<CRLFSteps>(start, from, to, end);
}

void LineCutter::CutLines(ConstData run, uint32_t position, LineReceiver& receiver) {
#if defined(__x86_64__)
    if (ProcessorFeatures::HasAvx2()) return CutLinesWith<BreakMaskWide>(run, position, receiver);
#endif
    CutLinesWith<BreakMask>(run, position, receiver);
}

void LineCutter::CutLinesNarrow(ConstData run, uint32_t position, LineReceiver& receiver) {
    CutLinesWith<BreakMask>(run, position, receiver);
}

bool LineCutter::AllBreaksCRLFNarrow(const byte* start, const byte* from, const byte* to, const byte* end) {
    return AllBreaksCRLFWith<CRLFSteps>(start, from, to, end);
}

bool LineCutter::AllBreaksCRLFPlain(const byte* start, const byte* from, const byte* to, const byte* end) {
    for (const byte* p = from; p != to; ++p) {
        if (*p == cCR && !(p + 1 != end && p[1] == cLF)) return false;
        if (*p == cLF && !(p != start && p[-1] == cCR)) return false;
    }
    return true;
}
