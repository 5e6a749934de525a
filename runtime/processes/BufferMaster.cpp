/*
 * Discards consumed bytes by sliding the remainder down, with memmove because the ranges may
 * overlap.
 */
#include "runtime/processes/BufferMaster.h"

#include <cstring>

void BufferMaster::ShiftOut(uint32_t n) {
    uint32_t length = UsedLength();
    if (n >= length) {
        Rewind();
        return;
    }
    std::memmove(Start(), Start() + n, length - n);
    SetCurrent(Start() + (length - n));
}
