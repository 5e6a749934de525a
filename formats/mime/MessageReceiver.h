// MessageReceiver: the receiver of one RFC 822 / MIME message as a
// MessageMaker reports it. Every position is a 32-bit byte offset counted
// from the start of the stream. Events, in order: Start; for each header
// field StartField (the field's receiver then gets Start, the value bytes and
// ReceiveEnd) and EndField; StartBody (the line receiver it returns gets
// Start, the body lines and ReceiveEnd); ReceiveEnd. The receivers returned
// belong to the MessageReceiver and must stay valid until their ReceiveEnd.
// The base class ignores everything; MessageReceiver::ignore is its shared,
// stateless instance (any thread). Other receivers: one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"

class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // A message begins at the position.
    virtual void Start(uint32_t position);
    // A header field begins at the first byte of its line; name is the field
    // name lower-cased (valid only during the call). Default: DataReceiver::ignore.
    virtual DataReceiver& StartField(uint32_t position, ConstData name);
    // The field ended at the first byte of the line break after its last line
    // (or at the end of the stream).
    virtual void EndField(uint32_t position);
    // The body begins at the first byte after the empty line. Default:
    // LineReceiver::ignore.
    virtual LineReceiver& StartBody(uint32_t position);
    // The message ended.
    virtual void ReceiveEnd(uint32_t position);

    static MessageReceiver ignore;
};
