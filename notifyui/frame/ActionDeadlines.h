// Enforcement of the deadlines of actions that must run: a ForceRun action
// whose deadline has passed is taken by the program itself, and the request
// dialog is refreshed while such a deadline is less than five minutes away.
// Nothing in quiet mode. Main thread (the timer).
#pragma once

#include "foundation/time/Instant.h"

void CheckActionDeadlines();
// The same at the given moment.
void CheckActionDeadlines(Instant now);
