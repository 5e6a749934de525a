/*
 * Lets one agent run per storage root by means of a single write lock: IsOnlyInstance first asks
 * whether the location is already locked and then takes the lock, which the release functions give
 * up.
 */
#include "runtime/processes/SingleInstance.h"

#include <cstdio>

#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileWriteLock.h"

namespace {

FileWriteLock& SingleInstanceLock() {
    // Built on the first call; taking and releasing must both go through this one object.
    static ProcessWide<FileWriteLock> lock;
    return *lock;
}

}  // namespace

LockingDataLocation MakeZIVClientRunningLocation() {
    return LockingDataLocation(FileLocation(LockingDataLocation::MakeRoot(), cZIVClientRunningName));
}

bool IsOnlyInstance() {
    LockingDataLocation location = MakeZIVClientRunningLocation();
    if (location.IsDataWriteLocked()) {
        std::fputs("ZIVClient is already running.\n", stderr);
        return false;
    }
    try {
        SingleInstanceLock().Lock(location);
    } catch (const DebuggableException&) {
        // A lock, file or system failure; running out of memory is no answer.
        std::fputs("Unable to acquire ZIVClientRunning lock.\n", stderr);
        return false;
    }
    return true;
}

void ReleaseSingleInstanceLock() { SingleInstanceLock().Unlock(); }

bool ReleaseOnlyInstance() {
    ReleaseSingleInstanceLock();
    return true;
}
