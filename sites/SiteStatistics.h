// SiteStatistics: the gather and evaluation statistics of one site (when it
// was first seen, last gathered and scheduled, evaluation time and passes,
// synchronisation outcome). A plain value inside its Site, which it points
// back to; main thread.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class Site;

struct SiteStatistics {
    // The start date given (a new site's is now), everything else zero,
    // last synchronisation succeeded.
    explicit SiteStatistics(Site* owner = nullptr, Instant start = Instant());

    Site* site;
    Instant startDate;
    // 0: never gathered, or marked for gathering.
    Instant lastGather;
    // 0: not yet scheduled.
    Instant lastScheduled;
    TimeInterval processingTime;
    uint32_t passCount = 0;
    bool lastSyncSucceeded = true;
    uint32_t failedSyncs = 0;
    // Only ever set to 0 here; a greater value comes from a stored file.
    uint32_t backOffCount = 0;
};
