// LockingDataLocation: the location of a piece of data that processes guard
// with record locks on two side files, the location's path followed by
// ".write" (held exclusively by a writer, FileWriteLock) and by ".read".
// Side files are created with mode 0666 less the file-creation mask, never
// written and never deleted; only the record locks on them count. They are
// opened without following a symbolic link, so a link planted in their place
// cannot make the agent create or lock a file elsewhere. A value type; one
// thread at a time.
#pragma once

#include <fcntl.h>

#include "foundation/strings/FileLocation.h"

class LockingDataLocation : public FileLocation {
public:
    static constexpr const char cWriteSideSuffix[] = ".write";
    static constexpr const char cReadSideSuffix[] = ".read";
    static constexpr const char cDirectoryLockName[] = "__DirectoryLock";

    LockingDataLocation() = default;
    LockingDataLocation(const FileLocation& location) : FileLocation(location) {}  // NOLINT: a location names its data
    LockingDataLocation(const char* path) : FileLocation(path) {}                  // NOLINT

    // Something exists at the location.
    bool Exists() const;
    // Whether another process holds the write lock: opens the ".write" side
    // file (creating it), asks whether a shared lock would be blocked, closes
    // it. The process's own lock never counts. Asked in the process that
    // holds the lock, it answers false without opening the side file, since
    // closing a descriptor of it would drop that lock. An open failure (a
    // symbolic link in its place included) throws through
    // FileErrors::ThrowOpenError, a failed question through ThrowLockError;
    // an empty location gives FileNotFoundError.
    bool IsDataWriteLocked() const;
    // Whether another process holds any lock on the ".read" side file; the
    // same failures.
    bool IsDataReadLocked() const;

    // The side files' paths.
    FileLocation WriteSideFile() const;
    FileLocation ReadSideFile() const;

    // The storage root. Throws UnsetStorageLocation when it was never set.
    static LockingDataLocation MakeRoot();
    // "__DirectoryLock" in the location itself when it is an existing
    // directory, otherwise in its parent.
    static LockingDataLocation MakeDirectoryLockLocation(const LockingDataLocation& location);
};

// An empty location names no data: FileNotFoundError (through
// FileErrors::ThrowOpenError), before any side file is opened.
void ThrowWhenNoLocation(const LockingDataLocation& location);

// Opens a lock side file read-write, creating it (mode 0666 less the mask),
// close-on-exec, never through a symbolic link; repeated on EINTR. -1 with
// errno set on failure.
int OpenLockSideFile(const FileLocation& file);

// A record lock request of the given type (F_RDLCK, F_WRLCK, F_UNLCK) over
// the whole file, from its start to beyond its end. Throws nothing.
struct flock WholeFileLock(short lockType);
