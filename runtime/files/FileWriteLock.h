// Writer's locks on data named by a LockingDataLocation. A FileWriteLock
// holds an exclusive record lock on the ".write" side file and, before it
// counts as held, waits (sleeping, with a limit) until no other process
// holds a lock on the ".read" side file. Record locks exclude processes, not
// threads: each lock object belongs to one thread, and one process holds at
// most one FileWriteLock per side file (a second one fails, since closing
// either descriptor would release both). A process that ends, however it
// ends, releases its record locks.
#pragma once

#include <cstdint>

#include "runtime/files/FileDescriptor.h"
#include "runtime/files/LockingDataLocation.h"

// An abstract lock on one location.
class BaseLock {
public:
    virtual ~BaseLock() = default;
    virtual bool IsLocked(const LockingDataLocation& location) const = 0;
    virtual bool IsWriteLocked(const LockingDataLocation& location) const = 0;
    virtual void Lock(const LockingDataLocation& location) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    const LockingDataLocation& Location() const { return m_location; }

protected:
    LockingDataLocation m_location;
};

class FileWriteLock : public BaseLock {
public:
    // How long Lock waits for other processes to let go of the ".read" side
    // file, and how often it looks again.
    static constexpr uint32_t cDefaultReaderWaitLimitMilliseconds = 30000;
    static constexpr uint32_t cDefaultReaderPollMilliseconds = 20;

    // No location, not held.
    FileWriteLock() = default;
    // Takes the location and locks it; throws what Lock throws.
    explicit FileWriteLock(const LockingDataLocation& location);
    // Unlock; exceptions swallowed.
    ~FileWriteLock() override;
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    // Answers as IsWriteLocked.
    bool IsLocked(const LockingDataLocation& location) const override { return IsWriteLocked(location); }
    // Held, and location equals the current one (ASCII case ignored).
    bool IsWriteLocked(const LockingDataLocation& location) const override;
    // Another location than the current one: Unlock, then take it. Then Lock().
    void Lock(const LockingDataLocation& location) override;
    // Takes the lock on the current location; nothing when held already.
    // One attempt, without waiting: another process (or another lock object
    // of this process) holding the ".write" side file gives FileLockError at
    // once. Then waits for readers, sleeping between looks; when they have
    // not gone within the limit, lets go again and throws FileLockError.
    // Open failures throw through FileErrors::ThrowOpenError (a symbolic link
    // at a side file gives FileIOError); other lock failures through
    // ThrowLockError. No location (never given one) gives FileNotFoundError
    // before anything is opened. Nothing stays open or locked after a failure.
    void Lock() override;
    // Releases the record lock and closes the side file; nothing when not
    // held. The lock is not held afterwards whatever happens; a failed
    // release throws through ThrowLockError.
    void Unlock() override;

    bool IsHeld() const { return m_file.IsOpen(); }

    // The reader wait of every lock taken from now on; the defaults above.
    // For tests, which must not wait long.
    static void SetReaderWait(uint32_t pollMilliseconds, uint32_t limitMilliseconds);

    // Whether a FileWriteLock of this process holds this ".write" side file
    // (the same file, by device and inode, by whatever path).
    static bool IsHeldInThisProcess(const FileLocation& writeSideFile);

private:
    // The ".write" side file, open while the lock is held.
    FileDescriptor m_file;
    // The held ".write" file's device and inode, as this process's record of
    // held files knows it.
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
};
