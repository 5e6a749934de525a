// MultipartSignedReceiver: the receiver of a multipart/signed body as
// MultipartSignedMaker reports it, without any verification: Start; the
// signed part (first part) through the line receiver StartSignedPart
// returns, with the digest algorithms the "micalg" parameter named; each
// later part through the one StartSignaturePart returns; ReceiveEnd. Each
// returned receiver gets Start, the part's lines and ReceiveEnd at the byte
// before the line break that precedes the next delimiter (that break belongs
// to the delimiter). The base class ignores everything;
// MultipartSignedReceiver::Ignore() is a shared, stateless instance (any
// thread). Other receivers: one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/LineReceiver.h"
#include "formats/mime/HashAlgorithmSet.h"

class MultipartSignedReceiver {
public:
    virtual ~MultipartSignedReceiver() = default;
    // The body begins at the position.
    virtual void Start(uint32_t) {}
    // The receiver of the signed part's lines. Default: LineReceiver::ignore.
    virtual LineReceiver& StartSignedPart(HashAlgorithmSet) { return LineReceiver::ignore; }
    // The receiver of one signature part's lines. Default: LineReceiver::ignore.
    virtual LineReceiver& StartSignaturePart() { return LineReceiver::ignore; }
    // The body ended at the position.
    virtual void ReceiveEnd(uint32_t) {}

    static MultipartSignedReceiver& Ignore();
};
