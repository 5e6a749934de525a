// Scope guards for the runtime's process-wide state that tests change, the
// way FileSystemCallsOverride does for the system-call table. The action
// masthead's path is saved and put back. The storage location, the client
// log, the event-message file and the write lock's reader wait cannot hand
// out what they hold: they are put into the form a test asks for when the
// guard is made and back into the state of a fresh process (where every test
// starts) when it ends. Declare guards as fixture members after the
// directories they name, so that they end first. Single-threaded: set-up and
// tear-down of a test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "runtime/files/FileWriteLock.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/storage/StoragePath.h"
#include "support/EnvironmentOverrides.h"

namespace testsupport {

// The action masthead at path (ZIVClientActionMastheadPath; none for
// nothing) while the guard lives, with the location found so far forgotten
// at both ends.
class ActionMastheadPathOverride {
public:
    explicit ActionMastheadPathOverride(const std::optional<std::string>& path)
        : m_forget(&UnixPlatform::ResetActionMastheadForTesting), m_variable("ZIVClientActionMastheadPath", path) {
        UnixPlatform::ResetActionMastheadForTesting();
    }
    ActionMastheadPathOverride(const ActionMastheadPathOverride&) = delete;
    ActionMastheadPathOverride& operator=(const ActionMastheadPathOverride&) = delete;

private:
    AtEnd m_forget;
    EnvironmentVariableOverride m_variable;
};

// No storage location held, or the given one; none again afterwards.
class StoragePathOverride {
public:
    StoragePathOverride() { StoragePath::Reset(); }
    explicit StoragePathOverride(const std::string& location) : StoragePathOverride() {
        StoragePath::SetStorageLocation(FileLocation(location.c_str()));
    }
    ~StoragePathOverride() { StoragePath::Reset(); }
    StoragePathOverride(const StoragePathOverride&) = delete;
    StoragePathOverride& operator=(const StoragePathOverride&) = delete;
};

// The client log of a fresh process (dated by the process's clock); closed
// and forgotten afterwards.
class LogOverride {
public:
    LogOverride() { Log::ResetForTesting(); }
    ~LogOverride() { Log::ResetForTesting(); }
    LogOverride(const LogOverride&) = delete;
    LogOverride& operator=(const LogOverride&) = delete;
};

// Event messages at the given detail into fileName (none for null), dated by
// the process's clock; afterwards detail 0, no file and the default size
// limit. A test may reconfigure EMsg in between.
class EMsgOverride {
public:
    EMsgOverride(uint32_t detail, const std::string& fileName) {
        EMsg::ConfigureForTesting(detail, EMsg::cDefaultMaxSize, fileName.c_str());
    }
    ~EMsgOverride() { EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, nullptr); }
    EMsgOverride(const EMsgOverride&) = delete;
    EMsgOverride& operator=(const EMsgOverride&) = delete;
};

// FileWriteLock's reader wait at the given poll and limit; the defaults
// afterwards.
class ReaderWaitOverride {
public:
    ReaderWaitOverride(uint32_t pollMilliseconds, uint32_t limitMilliseconds) {
        FileWriteLock::SetReaderWait(pollMilliseconds, limitMilliseconds);
    }
    ~ReaderWaitOverride() {
        FileWriteLock::SetReaderWait(FileWriteLock::cDefaultReaderPollMilliseconds,
                                     FileWriteLock::cDefaultReaderWaitLimitMilliseconds);
    }
    ReaderWaitOverride(const ReaderWaitOverride&) = delete;
    ReaderWaitOverride& operator=(const ReaderWaitOverride&) = delete;
};

}  // namespace testsupport
