// GuardReceiverBase: the interface through which content readers hand the
// relevance clauses of an item, masthead or action to a guard: a
// DataReceiver (Start, Receive, ReceiveEnd per clause) with the guard's own
// operations. The defaults make a guard that is always relevant and ignores
// its text. Owned by its caller; main thread only.
#pragma once

#include "foundation/streams/DataReceiver.h"

class GuardReceiverBase : public DataReceiver {
public:
    using DataReceiver::Receive;

    ~GuardReceiverBase() override = default;
    // Forwards to Receive.
    virtual void Put(ConstData bytes) { Receive(bytes); }
    void ReceiveEnd() override {}
    // Back to the state before any clause.
    virtual void Reset() {}
    // Evaluates the clauses received since Reset.
    virtual void Test() {}
    // The stored truth value.
    virtual bool Relevant() { return true; }
};
