// The kinds of usage event the measure log records and its usage queries
// deliver. Plain values.
#pragma once

#include <cstdint>

enum class LogMeasureEventType : uint32_t {
    // The start of a queried range (or a report record).
    RangeStart = 0,
    // An application instance started.
    AppStart = 1,
    // An application instance ended.
    AppEnd = 2,
    // The end of a queried range.
    RangeEnd = 3,
};
