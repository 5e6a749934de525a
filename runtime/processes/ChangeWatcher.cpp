#include "runtime/processes/ChangeWatcher.h"

ChangeWatcher& ChangeWatcher::The() {
    static ChangeWatcher& watcher = *new ChangeWatcher;
    return watcher;
}

ChangeWatcher::~ChangeWatcher() { WatchError(m_handle); }

bool ChangeWatcher::IsNonFileSystemChange() const {
    return m_handle != 0 && (m_pendingChange || m_timeChanged || m_forcedChange);
}
