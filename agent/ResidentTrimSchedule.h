// When the agent gives back the code and read-only data pages it no longer
// runs (TrimLoadedObjectCode), decided at the end of each evaluation pass
// from the process's resident set. Start-up's work (registration, the first
// gathering, the first reports) goes on over the first passes, so during
// cStartupTrimPeriod after the first pass end a trim is due every
// cResidentTrimSpacing. After that one is due when the resident set has
// grown by more than cResidentGrowthKilobytes over its level (the lowest
// reading at a pass end, or the reading just after the last trim: a gather,
// an action or a report touched code the agent at rest does not run), though
// not sooner than cResidentTrimSpacing after the last. At
// rest a pass ends every second or two and the resident set stays level, so
// no trim happens; what a trim drops that the agent still runs comes back by
// minor faults (no disk: the pages stay in the page cache). Main thread
// only (the service loop's).
#pragma once

#include <cstddef>

#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

// Growth that counts as a burst of work: well above what the agent at rest
// maps back over minutes after a trim (about 0.4 MB), below what a gathering
// touches (several MB).
constexpr size_t cResidentGrowthKilobytes = 1024;
// The shortest time between two trims.
constexpr TimeInterval cResidentTrimSpacing = TimeInterval::Seconds(10);
// How long after the first pass end start-up's work may still run.
constexpr TimeInterval cStartupTrimPeriod = TimeInterval::Seconds(60);

class ResidentTrimSchedule {
public:
    // Whether a trim is due at a pass end at now with residentKilobytes
    // resident, and if so the trim is taken as done at now. Due the first
    // time. After that never within cResidentTrimSpacing of the last trim
    // (exactly the spacing does not count; a clock set back before the last
    // trim ends the wait); beyond it, due up to cStartupTrimPeriod after the
    // first pass end, and later when residentKilobytes exceeds the level
    // (see above) by more than cResidentGrowthKilobytes.
    // A reading of 0 (it failed) counts as no growth.
    bool TakeDue(Instant now, size_t residentKilobytes);
    // Whether the resident set is worth reading at a pass end at now, for
    // TakeDue: the first time, then once more than cResidentTrimSpacing has
    // passed since TakeDue last looked (a clock set back before it too).
    // Reading it costs a file's open and read, more than the rest of the
    // schedule: a pass ends every second or two at rest.
    bool LookDue(Instant now) const;
    // The resident set just after a trim: what it could not give back (a
    // heap the work grew, say) is the level growth counts from from here on,
    // so memory kept for good does not make every later pass end trim.
    void Trimmed(size_t residentKilobytes);

private:
    bool m_trimmed = false;
    Instant m_first;
    Instant m_last;
    Instant m_lastLook;
    // The level growth counts from; 0 while no reading has been had.
    size_t m_level = 0;
};
