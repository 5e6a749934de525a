// The push-style line sink: Start(position), then for each line any number of
// Receive calls with pieces of its text (never holding CR or LF; an empty
// line gives none) followed by ReceiveLineBreak with the positions of its
// break bytes, and finally ReceiveEnd(position). Text after the last break is
// followed by ReceiveEnd without a break. A producer that holds several
// whole lines at once may pass them in one ReceiveLines call instead; the
// base class cuts such a run into the Receive and ReceiveLineBreak calls
// above, so a receiver sees the same lines either way, and receivers that
// only pass lines on (or only count them) take the run whole. The base class
// ignores everything else;
// LineReceiver::ignore is its shared, stateless instance (any thread). Other
// receivers are owned by their caller and used by one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/Range.h"

class LineReceiver {
public:
    virtual ~LineReceiver() = default;
    // The stream begins at this byte position.
    virtual void Start(uint32_t position);
    // A piece of the current line's text.
    virtual void Receive(ConstData text);
    // The current line ends; the range holds its one or two break bytes, or
    // is empty where the producer's text has no break bytes of its own.
    virtual void ReceiveLineBreak(Range<uint32_t> lineBreak);
    // Whole lines starting at `position`, given at a line start: each line's
    // text and its break bytes, cut as LineMaker cuts them (LineCutter), the
    // last break complete. The base class passes them on line by line.
    virtual void ReceiveLines(ConstData lines, uint32_t position);
    // The stream ends at this byte position.
    virtual void ReceiveEnd(uint32_t position);

    static LineReceiver ignore;
};
