// The per-thread exit routines: routines registered once (the OpenSSL set-up
// registers one that releases OpenSSL's per-thread state) and run by every
// thread the agent starts as its last act. Registration and running may
// happen on any thread; the list is guarded by its own lock.
#pragma once

using ThreadExitRoutine = void (*)();

// Appends a routine to the thread-exit list; a null routine is ignored.
void AtThreadExit(ThreadExitRoutine routine);

// Runs every registered routine on the calling thread, in the order of
// registration. An exception escaping a routine is swallowed, so the later
// routines still run.
void DoThreadExitRoutines();
