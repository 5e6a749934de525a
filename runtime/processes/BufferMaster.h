// BufferMaster: a byte buffer whose content is consumed from the front: the
// used part of a Buffer ([Start, Current) is the content, [Current, End) the
// room left), which ShiftOut moves back to the start once its first bytes
// are done with. It views memory it does not own; one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

class BufferMaster : public Buffer {
public:
    BufferMaster() = default;
    // Empty content over the whole span.
    explicit BufferMaster(Data space) : Buffer(space) {}

    // The content.
    ConstData Content() const { return Used(); }
    // Drops the first n bytes of the content: the rest moves to the start and
    // the end of content comes back by n. n at least the content's length
    // leaves it empty.
    void ShiftOut(uint32_t n);
};
