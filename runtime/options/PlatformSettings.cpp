/*
 * Keeps the task priority level in an atomic and finds, caches and replaces the masthead file. The
 * masthead location sits in one shared state behind a lock: ActionMasthead fills it,
 * SetActionMasthead gets its target through ActionMasthead, and ResetActionMastheadForTesting
 * clears it. The other functions return fixed values, do nothing or forward to the configuration
 * code.
 */
#include "runtime/options/PlatformSettings.h"

#include <atomic>
#include <cstdlib>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/threads/AccessLock.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileReplacingDataSink.h"
#include "runtime/files/ReadFile.h"

namespace UnixPlatform {

namespace {

std::atomic<int32_t> gTaskPriority{0};

struct MastheadState {
    AccessLock lock;
    // True once location holds the variable's value; the two change together under lock.
    bool found = false;
    FileLocation location;
};

MastheadState& Masthead() {
    static ProcessWide<MastheadState> state;
    return *state;
}

}  // namespace

int32_t SetTaskPriority(int32_t level) {
    gTaskPriority = level;
    return level;
}

int32_t GetTaskPriority() { return gTaskPriority; }

void RefreshOptions() { ReparseConfigFile(); }

const FileLocation& GetDefaultStorageLocation() {
    static ProcessWide<const FileLocation> location{"/var/opt/ZIVClient"};
    return *location;
}

const FileLocation& GetDefaultLibLocation() {
    static ProcessWide<const FileLocation> location{"/opt/ZIVClient/ZIVLib"};
    return *location;
}

FileLocation ActionMasthead() {
    MastheadState& state = Masthead();
    AccessLocker locker(state.lock);
    if (!state.found) {
        const char* path = std::getenv(cActionMastheadPathVariable);
        // found stays false here, so the next call looks at the environment again.
        if (!path) return FileLocation();
        state.location = FileLocation(path);
        state.found = true;
    }
    return state.location;
}

bool SetActionMasthead(const FileLocation& file) {
    // A copy made under the lock, which is free again before the file work below, so slow reading
    // and writing does not hold up other callers.
    FileLocation target = ActionMasthead();
    if (file == target) return true;
    if (target.IsEmpty()) return false;
    // Others may read the masthead at any moment: it is replaced whole, and
    // a failure has already removed the temporary file.
    try {
        FileReplacingDataSink sink;
        ReadFile(file, sink(target, target, AdviceFileTypes::Miscellany()), 0);
        return true;
    } catch (const FileIOError&) {
        // Only FileIOError becomes false; any other exception reaches the caller.
        return false;
    }
}

bool GetUseUrlMoniker() { return false; }

void TransferOldActionLock() {}

void ResetActionMastheadForTesting() {
    MastheadState& state = Masthead();
    AccessLocker locker(state.lock);
    state.found = false;
    state.location = FileLocation();
}

}  // namespace UnixPlatform
