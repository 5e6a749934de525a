/*
 * Creates the shared watcher on first use and reports change marks only while the handle is
 * nonzero.
 */
#include "runtime/processes/ChangeWatcher.h"

#include "foundation/lifetime/ProcessWide.h"

ChangeWatcher& ChangeWatcher::The() {
    static ProcessWide<ChangeWatcher> watcher;
    return *watcher;
}

ChangeWatcher::~ChangeWatcher() { WatchError(m_handle); }

bool ChangeWatcher::IsNonFileSystemChange() const {
    return m_handle != 0 && (m_pendingChange || m_timeChanged || m_forcedChange);
}
