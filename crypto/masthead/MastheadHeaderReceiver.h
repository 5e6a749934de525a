// MastheadHeaderReceiver: what the masthead structural reader (MastheadMaker)
// hands the header fields of the masthead proper to. Reset comes at every
// message start (also of a message wrapped in an inner multipart/signed, so
// the wrapper's fields are dropped); StartField gets every field other than
// "content-type". One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"

class MastheadHeaderReceiver {
public:
    virtual ~MastheadHeaderReceiver() = default;
    virtual void Reset() {}
    // index: the field's position in the message; name: lower-cased. The
    // result takes the field's value and must stay valid until its ReceiveEnd.
    virtual DataReceiver& StartField(unsigned long index, ConstData name) {
        (void)index;
        (void)name;
        return DataReceiver::ignore;
    }
};
