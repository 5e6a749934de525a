// IntervalText: reads the period texts of content headers
// ("x-relevance-evaluation-period", "action-try-delay"): either whole
// seconds ("3600") or "[<days> days ]hh:mm:ss" ("1 days 00:30:00"). Pure
// functions; any thread.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/time/TimeInterval.h"

// False (out unchanged) for text of neither form or a value beyond 2^53 us.
bool IntervalFromText(ConstData text, TimeInterval& out);
