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

// A 64-byte step of AllBreaksCRLF: with bit i of `cr` and `lf` set where
// byte i is CR or LF, and `carry` 1 where the byte before the step is CR,
// every LF must follow a CR and every CR but the last byte's be followed by
// an LF: exactly when the LF bits are the CR bits moved up by one.
bool CRLFStep(uint64_t cr, uint64_t lf, uint64_t& carry) {
    if (lf != ((cr << 1) | carry)) return false;
    carry = cr >> 63;
    return true;
}

#if defined(__SSE2__)
uint64_t Mask16(const byte* p, __m128i value) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, value)));
}

// The whole steps of [p, to), 16 bytes a load; false at a lone break byte.
bool CRLFSteps(const byte*& pRef, const byte* to, uint64_t& carryRef) {
    // Local copies: through the references every step would wait on memory.
    const byte* p = pRef;
    uint64_t carry = carryRef;
    const __m128i cr = _mm_set1_epi8(static_cast<char>(cCR));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(cLF));
    for (; to - p >= 64; p += 64) {
        const uint64_t crBits =
            Mask16(p, cr) | Mask16(p + 16, cr) << 16 | Mask16(p + 32, cr) << 32 | Mask16(p + 48, cr) << 48;
        const uint64_t lfBits =
            Mask16(p, lf) | Mask16(p + 16, lf) << 16 | Mask16(p + 32, lf) << 32 | Mask16(p + 48, lf) << 48;
        if (!CRLFStep(crBits, lfBits, carry)) return false;
    }
    pRef = p;
    carryRef = carry;
    return true;
}
#endif

#if defined(__x86_64__)
// The same 64 bytes a load where the processor has AVX-512: the byte
// compares give the bit masks directly.
__attribute__((target("avx512f,avx512bw"))) bool CRLFStepsWide(const byte*& pRef, const byte* to,
                                                                 uint64_t& carryRef) {
    const byte* p = pRef;
    uint64_t carry = carryRef;
    const __m512i cr = _mm512_set1_epi8(static_cast<char>(cCR));
    const __m512i lf = _mm512_set1_epi8(static_cast<char>(cLF));
    for (; to - p >= 64; p += 64) {
        const __m512i block = _mm512_loadu_si512(p);
        if (!CRLFStep(_mm512_cmpeq_epi8_mask(block, cr), _mm512_cmpeq_epi8_mask(block, lf), carry)) return false;
    }
    pRef = p;
    carryRef = carry;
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

void LineCutter::CutLines(ConstData run, uint32_t position, LineReceiver& receiver) {
    while (!run.IsEmpty()) {
        const uint32_t used = CutOneLine(run, position, receiver);
        position += used;
        run = run.From(used);
    }
}

namespace {

// AllBreaksCRLF with the 64-byte steps of the given kind, the rest byte by byte.
template <bool (*Steps)(const byte*&, const byte*, uint64_t&)>
bool AllBreaksCRLFWith(const byte* start, const byte* from, const byte* to, const byte* end) {
    if (from == to) return true;
    // The byte before `from` counts only as the partner of an LF there: a
    // lone CR before the span's part is no business of this check.
    uint64_t carry = *from == cLF && from != start && from[-1] == cCR ? 1 : 0;
    const byte* p = from;
    if (!Steps(p, to, carry)) return false;
    for (; p != to; ++p) {
        if ((*p == cLF) != (carry != 0)) return false;
        carry = *p == cCR ? 1 : 0;
    }
    // The last byte of [from, to), a CR, pairs with the byte after it.
    return carry == 0 || (to != end && *to == cLF);
}

#if !defined(__SSE2__)
bool CRLFSteps(const byte*&, const byte*, uint64_t&) { return true; }
#endif

}  // namespace

bool LineCutter::AllBreaksCRLF(const byte* start, const byte* from, const byte* to, const byte* end) {
#if defined(__x86_64__)
    if (ProcessorFeatures::HasAvx512BW()) return AllBreaksCRLFWith<CRLFStepsWide>(start, from, to, end);
#endif
    return AllBreaksCRLFWith<CRLFSteps>(start, from, to, end);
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
