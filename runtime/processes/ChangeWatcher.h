// ChangeWatcher: the evaluation manager's watch for changes of the system
// outside the file system. This platform offers no such watch: no watch is
// ever opened (the handle stays 0), SystemChanged always reports a possible
// change, so every evaluation check counts, and IsNonFileSystemChange is
// false. One process-wide object, used by the main thread only.
#pragma once

#include <cstdint>

class ChangeWatcher {
public:
    // The process-wide watcher.
    static ChangeWatcher& The();

    ChangeWatcher() = default;
    // Gives the handle to WatchError.
    ~ChangeWatcher();
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;

    // Nothing to open, reset or start here.
    void Init() {}
    void Reset() {}
    void StartWatching() {}
    void WatchError(uint32_t handle) { (void)handle; }

    // Always true: every check counts as a possible change.
    bool SystemChanged() const { return true; }
    // A watch is held and one of its change marks is set; never here.
    bool IsNonFileSystemChange() const;

    // The change marks. They are set but never cleared on this platform.
    void TimeChanged() { m_timeChanged = true; }
    void ForceChange() { m_forcedChange = true; }
    bool PendingChange() const { return m_pendingChange; }
    bool TimeChangedMark() const { return m_timeChanged; }
    bool ForcedChange() const { return m_forcedChange; }

private:
    uint32_t m_handle = 0;
    bool m_pendingChange = false;
    bool m_timeChanged = false;
    bool m_forcedChange = false;
};
