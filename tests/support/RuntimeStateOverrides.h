// Scope guards for the runtime's process-wide state that tests change: an
// environment variable and the time zone, which are saved and put back, and
// the storage location, the client log, the event-message file and the
// write lock's reader wait, which
// are put into the form a test asks for when the guard is made and back into
// the state of a fresh process when it ends (that state is where every test
// starts, and none of the three can hand out what it holds); the way
// FileSystemCallsOverride does for the system-call table. Declare them as
// fixture members after the directories they name, so that they end first.
// Single-threaded: set-up and tear-down of a test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "runtime/files/FileWriteLock.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"

namespace testsupport {

// The variable set to value (removed for nothing) while the guard lives;
// afterwards as it was, set or not.
class EnvironmentVariableOverride {
public:
    EnvironmentVariableOverride(const char* name, const std::optional<std::string>& value)
        : m_name(name), m_saved(Current(name)) {
        Install(value);
    }
    ~EnvironmentVariableOverride() { Install(m_saved); }
    EnvironmentVariableOverride(const EnvironmentVariableOverride&) = delete;
    EnvironmentVariableOverride& operator=(const EnvironmentVariableOverride&) = delete;

private:
    static std::optional<std::string> Current(const char* name) {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    }
    void Install(const std::optional<std::string>& value) const {
        if (!value) {
            unsetenv(m_name.c_str());
            return;
        }
        setenv(m_name.c_str(), value->c_str(), 1);
    }

    std::string m_name;
    std::optional<std::string> m_saved;
};

// The C library's local zone is the POSIX TZ text zone while the guard
// lives; afterwards the zone of the saved TZ, read again.
class TimeZoneOverride {
public:
    explicit TimeZoneOverride(const char* zone) : m_variable("TZ", std::string(zone)) { tzset(); }
    TimeZoneOverride(const TimeZoneOverride&) = delete;
    TimeZoneOverride& operator=(const TimeZoneOverride&) = delete;

private:
    // Ends after m_variable has put TZ back, and makes the library read it.
    struct ZoneReread {
        ~ZoneReread() { tzset(); }
    };

    ZoneReread m_reread;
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

// The client log of a fresh process, dated by clock (the real clock when
// null); closed, forgotten and on the real clock again afterwards.
class LogOverride {
public:
    explicit LogOverride(Instant (*clock)() = nullptr) {
        Log::ResetForTesting();
        Log::SetClockForTesting(clock);
    }
    ~LogOverride() {
        Log::ResetForTesting();
        Log::SetClockForTesting(nullptr);
    }
    LogOverride(const LogOverride&) = delete;
    LogOverride& operator=(const LogOverride&) = delete;
};

// Event messages at the given detail into fileName (none for null), dated by
// clock (the real clock when null); afterwards detail 0, no file, the default
// size limit and the real clock. A test may reconfigure EMsg in between.
class EMsgOverride {
public:
    EMsgOverride(uint32_t detail, const std::string& fileName, Instant (*clock)() = nullptr) {
        EMsg::SetClockForTesting(clock);
        EMsg::ConfigureForTesting(detail, EMsg::cDefaultMaxSize, fileName.c_str());
    }
    ~EMsgOverride() {
        EMsg::SetClockForTesting(nullptr);
        EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, nullptr);
    }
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
