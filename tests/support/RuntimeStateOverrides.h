// Scope guards for the runtime's process-wide state that tests change: the
// storage location, the client log and the event-message file. Each puts its
// state into the form a test asks for when it is made and back into the state
// of a fresh process when it ends (that state is where every test starts, and
// none of the three can hand out what it holds), the way
// FileSystemCallsOverride does for the system-call table. Declare them as
// fixture members after the directories they name, so that they end first.
// Single-threaded: set-up and tear-down of a test.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"

namespace testsupport {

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

}  // namespace testsupport
