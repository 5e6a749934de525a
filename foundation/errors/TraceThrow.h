// A debugging aid: a process-wide ring of the identifiers of the last ten
// throws. Any thread may record or read; the fields are atomics so that
// concurrent use is harmless, though entries of racing writers may mix.
#pragma once

#include <cstdint>

// Records the id in the next slot of the ring (the first call uses slot 0).
void TraceThrow(int32_t id);
// Writes count ids, newest first, wrapping around the ring (a count above 10
// repeats it; slots never written give -1). Nothing for a count below 1;
// count zeros when nothing was ever recorded.
void GetLastThrows(int32_t* out, int32_t count);
// The ring's size, 10.
int32_t GetLastThrowsSize();
