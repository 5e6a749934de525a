#include "foundation/streams/LineMaker.h"

#include <cstring>

namespace {

constexpr byte cCR = '\r';
constexpr byte cLF = '\n';

// The first `target` byte in [from, end), or end.
const byte* Find(const byte* from, const byte* end, byte target) {
    const void* found = std::memchr(from, target, static_cast<size_t>(end - from));
    return found ? static_cast<const byte*>(found) : end;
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

// Finds CR and LF with memchr, one search per kind: each search result stays
// valid until the scan passes it, so text without CR costs one scan for LF
// plus one fruitless scan for CR over the whole chunk.
void LineMaker::Receive(ConstData data) {
    const byte* p = data.Start();
    const byte* const end = data.End();
    if (p == end) return;
    if (m_pendingBreak) {
        const bool pair = *p == m_pendingBreak;
        if (pair) ++p;
        ReportBreak(pair ? 2 : 1);
    }
    const byte* nextCR = Find(p, end, cCR);
    const byte* nextLF = Find(p, end, cLF);
    while (p != end) {
        if (nextCR < p) nextCR = Find(p, end, cCR);
        if (nextLF < p) nextLF = Find(p, end, cLF);
        const byte* lineBreak = nextCR < nextLF ? nextCR : nextLF;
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
