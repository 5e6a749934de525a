// FileListHeaderReceiver: what reads the header fields of a site file list:
// Reset before a list's fields, then StartField for each, whose returned
// receiver gets the field's value. One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataReceiver.h"

class FileListHeaderReceiver {
public:
    virtual ~FileListHeaderReceiver() = default;
    virtual void Reset() = 0;
    // name is lower-case; the receiver stays valid until the value's ReceiveEnd.
    virtual DataReceiver& StartField(uint32_t position, ConstData name) = 0;
};
