// MultipartReceiver: the receiver of the parts of a multipart body as
// MultipartMaker reports them: Start; for each part StartPart (the line
// receiver it returns gets Start, the part's lines and ReceiveEnd) and
// EndPart; ReceiveEnd. The base class ignores every part;
// MultipartReceiver::Ignore() is a shared, stateless instance (any thread).
#pragma once

#include <cstdint>

#include "foundation/streams/LineReceiver.h"

class MultipartReceiver {
public:
    virtual ~MultipartReceiver() = default;
    virtual void Start(uint32_t) {}
    // The part's lines begin at the position. Default: LineReceiver::ignore.
    virtual LineReceiver& StartPart(uint32_t) { return LineReceiver::ignore; }
    virtual void EndPart(uint32_t) {}
    virtual void ReceiveEnd(uint32_t) {}

    static MultipartReceiver& Ignore();
};
