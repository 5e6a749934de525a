// FormattedDeadline: the time left before a deadline as the user reads it:
// whole days, hours or minutes down to 5 minutes; below that "Now", or, when
// precise (a forced deadline), minutes and seconds; a passed deadline reads
// "Overdue" ("0 seconds" when precise). fromNow binds the text to
// "{time} from now" (and a passed precise deadline reads "Running...").
// Every text is translatable. Main thread (the translations in force).
#pragma once

#include "foundation/text/AutoUString.h"
#include "foundation/time/Instant.h"

// Throws the composition's errors for a faulty translation.
AutoUString<UTF8> FormattedDeadline(TimeInterval remaining, bool precise, bool fromNow);
AutoUString<UTF8> FormattedDeadline(Instant deadline, Instant now, bool precise, bool fromNow);
