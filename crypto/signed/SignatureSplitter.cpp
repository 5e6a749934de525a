#include "crypto/signed/SignatureSplitter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/streams/LineCutter.h"

namespace {

const byte cCRLF[] = {0x0D, 0x0A};

// The slice of a run that is checked and then digested while still in cache.
constexpr size_t cCanonicalSlice = 32768;

// Whether the byte at `at` of the run [start, end) is one a canonical run
// may hold there: a CR followed by LF, an LF after CR, or no break byte.
bool CanonicalAt(const byte* start, const byte* at, const byte* end) {
    if (*at == 0x0D) return at + 1 != end && at[1] == 0x0A;
    if (*at == 0x0A) return at != start && at[-1] == 0x0D;
    return true;
}

// Whether every byte of [from, to), inside the run [start, end), is one
// CanonicalAt allows; 16 bytes at a time where SSE2 is there.
bool AllCanonical(const byte* start, const byte* from, const byte* to, const byte* end) {
    const byte* p = from;
    if (p != to && p == start) {
        if (!CanonicalAt(start, p, end)) return false;
        ++p;
    }
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i lf = _mm_set1_epi8(0x0A);
    // The loads at p - 1 and p + 1 stay inside the run.
    while (to - p >= 17 || (to - p >= 16 && to != end)) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i loneCR = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(block, cr));
        const __m128i loneLF = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(block, lf));
        if (_mm_movemask_epi8(_mm_or_si128(loneCR, loneLF)) != 0) return false;
        p += 16;
    }
#endif
    for (; p != to; ++p) {
        if (!CanonicalAt(start, p, end)) return false;
    }
    return true;
}

}  // namespace

void SignatureSplitter::PassOnDigested() {
    if (m_digestLength == 0) return;
    const uint32_t length = m_digestLength;
    m_digestLength = 0;
    m_digests->Receive(ConstData(m_digestArea, length));
}

void SignatureSplitter::Digest(ConstData bytes) {
    if (bytes.Length() > cDigestArea - m_digestLength) {
        PassOnDigested();
        if (bytes.Length() >= cDigestArea) {
            m_digests->Receive(bytes);
            return;
        }
    }
    std::memcpy(m_digestArea + m_digestLength, bytes.Start(), bytes.Length());
    m_digestLength += bytes.Length();
}

void SignatureSplitter::Start(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->Start(position);
        return;
    }
    m_begin = m_end = position;
    m_content->Start(position);
    m_digestLength = 0;
    m_digests->Start();
}

void SignatureSplitter::Receive(ConstData text) {
    if (!m_firstPart) {
        m_signatures->Receive(text);
        return;
    }
    m_content->Receive(text);
    if (!text.IsEmpty()) Digest(text);
}

void SignatureSplitter::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    if (!m_firstPart) {
        m_signatures->ReceiveLineBreak(lineBreak);
        return;
    }
    m_content->ReceiveLineBreak(lineBreak);
    Digest(ConstData(cCRLF, static_cast<uint32_t>(sizeof cCRLF)));
}

void SignatureSplitter::ReceiveLines(ConstData lines, uint32_t position) {
    if (!m_firstPart) {
        m_signatures->ReceiveLines(lines, position);
        return;
    }
    m_content->ReceiveLines(lines, position);
    const byte* const start = lines.Start();
    const byte* const end = lines.End();
    const byte* p = start;
    while (p != end) {
        const byte* sliceEnd = static_cast<size_t>(end - p) > cCanonicalSlice ? p + cCanonicalSlice : end;
        // A slice never ends between the CR and LF of a pair.
        if (sliceEnd != end && sliceEnd[-1] == 0x0D) ++sliceEnd;
        if (!AllCanonical(start, p, sliceEnd, end)) break;
        if (static_cast<size_t>(sliceEnd - p) >= cDigestArea) {
            PassOnDigested();
            m_digests->Receive(ConstData(p, sliceEnd));
        } else {
            Digest(ConstData(p, sliceEnd));
        }
        p = sliceEnd;
    }
    // The rest line by line, each break as CR LF; p is never inside a break.
    while (p != end) {
        const byte* lineBreak = LineCutter::FindBreak(p, end);
        if (lineBreak != p) Digest(ConstData(p, lineBreak));
        if (lineBreak == end) break;
        Digest(ConstData(cCRLF, static_cast<uint32_t>(sizeof cCRLF)));
        p = lineBreak + LineCutter::BreakLength(lineBreak, end);
    }
}

void SignatureSplitter::ReceiveEnd(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->ReceiveEnd(position);
        return;
    }
    m_content->ReceiveEnd(position);
    PassOnDigested();
    m_digests->ReceiveEnd();
    m_end = position;
    m_firstPart = false;
}
