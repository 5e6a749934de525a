// The agent's single-instance lock: one process-wide FileWriteLock on
// ".ZIVClientRunning" in the storage root, taken at start-up and released at
// shutdown; a second agent on the same storage root finds it held and
// stops. The lock lives until ReleaseOnlyInstance or the process's end (the
// system drops record locks of a process that ends, however it ends). Main
// thread only.
#pragma once

#include "runtime/files/LockingDataLocation.h"

constexpr char cZIVClientRunningName[] = ".ZIVClientRunning";

// The storage root joined with ".ZIVClientRunning". Throws
// UnsetStorageLocation before the storage root is set.
LockingDataLocation MakeZIVClientRunningLocation();

// When another process holds the lock, writes "ZIVClient is already
// running.\n" to standard error and returns false; otherwise takes it and
// returns true. When taking it fails with one of the system's exceptions
// (a lock, file or system error), writes "Unable to acquire
// ZIVClientRunning lock.\n" and returns false; std::bad_alloc passes on. A
// failure of the test itself (the side file cannot be opened or asked)
// passes on to the caller.
bool IsOnlyInstance();

// Releases the lock (ReleaseSingleInstanceLock); true.
bool ReleaseOnlyInstance();
// Lets go of the record lock and closes its side file; nothing when not held.
void ReleaseSingleInstanceLock();
