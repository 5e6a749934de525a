#include "foundation/streams/LineMaker.h"

#include "foundation/streams/LineCutter.h"

namespace {

constexpr byte cCR = '\r';
constexpr byte cLF = '\n';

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

// Finishes the line the chunk begins in, passes the whole lines after it as
// one run, then the text and breaks left at the end line by line.
void LineMaker::Receive(ConstData data) {
    const byte* p = data.Start();
    const byte* const end = data.End();
    if (p == end) return;
    if (m_pendingBreak) {
        const bool pair = *p == m_pendingBreak;
        if (pair) ++p;
        ReportBreak(pair ? 2 : 1);
    }
    bool runTaken = false;
    while (p != end) {
        const byte* lineBreak = LineCutter::FindBreak(p, end);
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
        if (!runTaken) {
            runTaken = true;
            const byte* const linesEnd = LineCutter::WholeLinesEnd(p, end);
            if (linesEnd != p) {
                const uint32_t count = static_cast<uint32_t>(linesEnd - p);
                const uint32_t position = m_position;
                m_position += count;
                m_output->ReceiveLines(ConstData(p, linesEnd), position);
                p = linesEnd;
            }
        }
    }
}

void LineMaker::ReceiveEnd() {
    if (m_pendingBreak) ReportBreak(1);
    m_output->ReceiveEnd(m_position);
}
