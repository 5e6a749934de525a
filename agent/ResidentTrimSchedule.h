// When the agent gives back the code and read-only data pages it no longer
// runs (TrimLoadedObjectCode): at the end of the first evaluation pass,
// which follows start-up, registration and the first gathering, and after
// that at the end of a pass at most once a minute, so that what a burst of
// work (a gather, an action, a report) touched goes at most a minute after
// it ends. At rest a pass ends every second or two; what a trim drops that
// the agent still runs comes back by minor faults (no disk: the pages stay
// in the page cache), a fraction of a millisecond a minute. Main thread
// only (the service loop's).
#pragma once

#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

// The shortest time between two trims.
constexpr TimeInterval cResidentTrimInterval = TimeInterval::Seconds(60);

class ResidentTrimSchedule {
public:
    // Whether a trim is due at now, and if so now becomes the last trim:
    // due the first time, then once more than cResidentTrimInterval has
    // passed since the last (exactly the interval does not count), and when
    // the clock went back before the last.
    bool TakeDue(Instant now);

private:
    bool m_trimmed = false;
    Instant m_last;
};
