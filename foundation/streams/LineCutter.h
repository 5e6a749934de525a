// LineCutter: the break rules of LineMaker over a span that is already in
// memory, shared by LineMaker and by every LineReceiver that takes runs of
// whole lines (LineReceiver::ReceiveLines). A break is CR, LF, CR LF or LF
// CR, pairs taken greedily from a line start; CR CR and LF LF are two breaks.
// Stateless functions; any thread; nothing throws except the receiver's own
// exceptions, which pass through.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/LineReceiver.h"

class LineCutter {
public:
    static bool IsBreakByte(byte b) { return b == '\r' || b == '\n'; }

    // The first CR or LF in [from, end), or end.
    static const byte* FindBreak(const byte* from, const byte* end);

    // The length, 1 or 2, of the break whose first byte is at `at` (< end):
    // 2 where the next byte inside the span is its partner.
    static uint32_t BreakLength(const byte* at, const byte* end) {
        const byte partner = *at == '\r' ? '\n' : '\r';
        return at + 1 != end && at[1] == partner ? 2 : 1;
    }

    // The end of the whole lines of [lineStart, end): the byte after the last
    // break that a text byte follows inside the span (so that break is known
    // to be complete), or lineStart when there is none.
    static const byte* WholeLinesEnd(const byte* lineStart, const byte* end);

    // The length of the last break of [lineStart, linesEnd), where lineStart is
    // a line start and linesEnd the end of a complete break.
    static uint32_t LastBreakLength(const byte* lineStart, const byte* linesEnd);

    // Passes the first line of a run (see LineReceiver::ReceiveLines) to the
    // receiver as Receive and ReceiveLineBreak calls; returns the bytes used.
    // Text without a break at the end of the run is passed without one.
    static uint32_t CutOneLine(ConstData run, uint32_t position, LineReceiver& receiver);

    // The same for every line of the run. The break bytes of 64 bytes at a
    // time are found at once as a bit mask (SSE2; AVX2 where the processor
    // has it) and the lines passed on from its bits: one mask per 64 bytes
    // instead of one search per line.
    static void CutLines(ConstData run, uint32_t position, LineReceiver& receiver);
    // The same with the SSE2 masks only, as where there is no AVX2.
    static void CutLinesNarrow(ConstData run, uint32_t position, LineReceiver& receiver);
    // The same a line at a time with CutOneLine: the plain path the others
    // are checked against.
    static void CutLinesPlain(ConstData run, uint32_t position, LineReceiver& receiver);

    // Whether every break byte in [from, to), a part of the span [start, end),
    // belongs to a CR LF pair inside the span: each CR is followed by LF, each
    // LF follows a CR. 64 bytes a step, each byte's LF test against the CR
    // test of the byte before it (SSE2; AVX2 where the processor has it),
    // the rest byte by byte.
    static bool AllBreaksCRLF(const byte* start, const byte* from, const byte* to, const byte* end);
    // The same with the SSE2 steps only, as where there is no AVX2.
    static bool AllBreaksCRLFNarrow(const byte* start, const byte* from, const byte* to, const byte* end);
    // The same byte by byte: the plain path the others are checked against.
    static bool AllBreaksCRLFPlain(const byte* start, const byte* from, const byte* to, const byte* end);
};
