// ClientMain: the agent's main routine, from the single-instance lock through
// start-up, the service loop and shutdown. The program entry calls it once on
// the main thread, before any other thread exists, after the signal handlers
// and the executable's location are in place.
#pragma once

#include "foundation/strings/Stringy.h"
#include "runtime/control/ControlManager.h"

// Runs the agent until a stop is requested or start-up fails, and returns the
// stop reason; the first thing it does is set the process's file-creation
// mask to 022, so nothing it stores is writable by group or others whatever
// mask it inherited; once it holds the single-instance lock it takes those
// bits off what an earlier run stored (TreeWriteAccess). reasonText receives its description (for a missing masthead,
// followed by the masthead's path in single quotes). serviceContext is null
// when started from the program entry. Never throws: an exception that
// escapes becomes a stop reason.
StopReason ClientMain(void* serviceContext, Stringy& reasonText);
