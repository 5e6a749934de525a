// MilliSecondSleep: the sleep every thread uses for waits shorter than a
// second or not a whole number of seconds (any thread).
#pragma once

#include <cstdint>

// Blocks the calling thread for about that many milliseconds: the whole
// seconds with sleep(), then the rest with a select() on no descriptors (also
// when the rest is 0). A signal ends either wait early; it is not resumed.
void MilliSecondSleep(uint32_t milliseconds);
