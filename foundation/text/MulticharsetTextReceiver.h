// MulticharsetTextReceiver: the receiver of one header text made of runs in
// different charsets (plain text in the field's default charset, encoded
// words in the charset each names). The producer calls Start once, then for
// each run asks where it goes and starts, feeds and ends the receiver it is
// given, and finally calls ReceiveEnd once. Belongs to one thread at a time.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"

class MulticharsetTextReceiver {
public:
    virtual ~MulticharsetTextReceiver() = default;
    virtual void Start() {}
    // Where a run of unencoded text goes.
    virtual DataReceiver& ReceiverForDefaultEncoding() = 0;
    // Where the decoded bytes of a run in the named charset go.
    virtual DataReceiver& ReceiverForEncoding(ConstData charset) = 0;
    virtual void ReceiveEnd() {}
};
