#include "foundation/streams/LineCutter.h"

#include "foundation/bytes/FindEitherByte.h"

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
