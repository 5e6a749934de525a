// MultipartBoundaryReceiver: the receiver of a multipart body cut by
// MultipartBoundaryMaker: the lines of every section (preamble, parts,
// epilogue) as they come, and between them each delimiter line as
// ReceiveBoundary or, for the closing one, ReceiveFinalBoundary, with the
// range from the line break before the delimiter to the end of its own line
// break. The base class ignores everything. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/Range.h"

class MultipartBoundaryReceiver {
public:
    virtual ~MultipartBoundaryReceiver() = default;
    virtual void Start(uint32_t) {}
    virtual void Receive(ConstData) {}
    virtual void ReceiveLineBreak(Range<uint32_t>) {}
    virtual void ReceiveBoundary(Range<uint32_t>) {}
    virtual void ReceiveFinalBoundary(Range<uint32_t>) {}
    virtual void ReceiveEnd(uint32_t) {}
};
