#include "foundation/streams/LineMaker.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr byte cCR = '\r';
constexpr byte cLF = '\n';

// The first CR or LF in [from, end), or end: one pass for both bytes, 16 at
// a time where SSE2 is there (loads stay inside the span), byte by byte for
// the rest.
const byte* FindBreak(const byte* from, const byte* end) {
    const byte* p = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(static_cast<char>(cCR));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(cLF));
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p != end && *p != cCR && *p != cLF) ++p;
    return p;
}

}  // namespace

void LineMaker::Start(uint32_t position) {
    m_position = position;
    m_pendingBreak = 0;
    m_output->Start(position);
}

void LineMaker::ReportBreak(uint32_t length) {
    const uint32_t begin = m_position;
    m_position += length;
    m_pendingBreak = 0;
    m_output->ReceiveLineBreak(Range<uint32_t>{begin, begin + length});
}

// Finds the breaks in one pass over the chunk.
void LineMaker::Receive(ConstData data) {
    const byte* p = data.Start();
    const byte* const end = data.End();
    if (p == end) return;
    if (m_pendingBreak) {
        const bool pair = *p == m_pendingBreak;
        if (pair) ++p;
        ReportBreak(pair ? 2 : 1);
    }
    while (p != end) {
        const byte* lineBreak = FindBreak(p, end);
        if (lineBreak != p) {
            const uint32_t count = static_cast<uint32_t>(lineBreak - p);
            ConstData text(p, lineBreak);
            p = lineBreak;
            m_position += count;
            m_output->Receive(text);
            if (p == end) return;
        }
        const byte partner = *p == cCR ? cLF : cCR;
        ++p;
        if (p == end) {
            // The next chunk may hold the second byte of a pair.
            m_pendingBreak = partner;
            return;
        }
        const bool pair = *p == partner;
        if (pair) ++p;
        ReportBreak(pair ? 2 : 1);
    }
}

void LineMaker::ReceiveEnd() {
    if (m_pendingBreak) ReportBreak(1);
    m_output->ReceiveEnd(m_position);
}
