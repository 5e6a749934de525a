// The push-style byte sink: a producer calls Start(), then Receive with each
// chunk, then ReceiveEnd(). A stage is connected by calling it with its
// downstream receiver, which returns the stage, so pipelines nest:
//   StartReceiveAndEnd(lineMaker(printer), bytes);
// The base class discards everything; DataReceiver::ignore is its shared
// instance. A receiver is owned by its caller and used by one thread at a
// time; ignore is stateless and may be used from any thread.
// Subclasses that override Receive(ConstData) should write
// `using DataReceiver::Receive;` to keep the span-sequence forms visible.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/ConstDataRope.h"
#include "foundation/streams/DataFilter.h"
#include "foundation/streams/DataWriter.h"

class DataReceiver : public DataWriter {
public:
    // A writable span is passed on to Receive(ConstData).
    virtual void Receive(Data data);
    ~DataReceiver() override = default;
    virtual void Start();
    // What the receiver or its downstream throws passes out; the producer
    // then does not call ReceiveEnd.
    virtual void Receive(ConstData data);
    virtual void ReceiveEnd();

    // Runs the data through the filter into a 2048-byte area on the stack and
    // hands each filled part to Receive (an empty part too) until the filter
    // has consumed all of it; nothing for empty data. The filter is not
    // flushed: a filter that holds bytes back is flushed by its owner. A
    // filter that neither consumes nor produces ends the loop, dropping the
    // rest, rather than spinning forever.
    void Receive(ConstData data, DataFilter& filter);
    // Receive of each piece in order (through the filter, in the second form).
    void Receive(ConstDataRopeReference pieces);
    void Receive(ConstDataRopeReference pieces, DataFilter& filter);

    // The DataWriter face of a receiver: writing is receiving.
    DataWriter& operator<<(ConstData bytes) override {
        Receive(bytes);
        return *this;
    }

    static DataReceiver ignore;
};

// Start, the matching Receive, ReceiveEnd.
void StartReceiveAndEnd(DataReceiver& receiver, ConstData data);
void StartReceiveAndEnd(DataReceiver& receiver, ConstData data, DataFilter& filter);
void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces);
void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces, DataFilter& filter);
