// ActionGroupHeaderReceiver: what ActionGroupMaker hands the header fields
// of an action or action group to (every field but "content-type"). Reset
// comes when the receiver is bound and at every message start, ReceiveEnd
// once the header is over (before the body). One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"

class ActionGroupHeaderReceiver {
public:
    virtual ~ActionGroupHeaderReceiver() = default;
    // Forgets every field received so far.
    virtual void Reset() {}
    // index: the field's place among the fields handed on; name: lower-cased.
    // The result takes the field's value and must stay valid until its
    // ReceiveEnd.
    virtual DataReceiver& StartField(uint32_t index, ConstData name) {
        (void)index;
        (void)name;
        return DataReceiver::ignore;
    }
    // The last field has ended.
    virtual void ReceiveEnd() = 0;
};
