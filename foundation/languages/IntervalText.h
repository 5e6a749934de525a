// The text form of intervals: an optional '-', a count of days ("1 day",
// "2 days"), then ", " and the time of day 'hh:mm:ss' with milliseconds and
// microseconds when they are not zero ('-1 day, 01:00:00',
// '00:00:01.000500'). Pure functions; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

// Writes the text at the cursor. Digits and words that do not fit are cut;
// a sign, ':' or '.' that finds no room throws DataOverflow.
Buffer& operator<<(Buffer& out, TimeInterval interval);

// The longest text, '-106751991 days, 04:00:54.775808', has 32 characters.
USAsciiStringOfCapacity<33> IntervalToText(TimeInterval interval);

// Reads '2 DAYS, 1:02:03', '-0.5 days', '+0:90:00', '.25 day': every number
// may have a fraction, hours, minutes and seconds have no upper limit.
// Numbers are read exactly (a fraction's digits after the 24th are dropped),
// so every text the writer makes reads back to its interval. The result is
// truncated toward zero to whole microseconds and clamped to the 64-bit
// range. Throws ParsingFailure for text outside the language and
// StackFull when more than 4 numbers wait for a reduction.
TimeInterval TextToInterval(ConstData text);
