/*
 * Holds at most one InterProcessLock per object, and m_lock is set only once that lock was really
 * obtained.
 */
#include "reporting/compliance/ClientComplianceLock.h"

#include "foundation/lifetime/ProcessWide.h"
#include "reporting/compliance/ClientComplianceLocations.h"

ClientComplianceLock& ClientComplianceLock::The() {
    static ProcessWide<ClientComplianceLock> lock;
    return *lock;
}

bool ClientComplianceLock::Lock() {
    // Record locks belong to the process, so opening and closing the same file a second time could
    // drop the one already held.
    if (m_lock) return false;
    try {
        auto lock = std::make_unique<InterProcessLock>(ClientComplianceLocations::LockFile().FullPathName());
        // The local object goes away here, so m_lock stays null and a later call can try again.
        if (!lock->Lock()) return false;
        m_lock = std::move(lock);
        return true;
    } catch (const InterProcessLockCreateError&) {
        // The lock file cannot be made or opened: not held, as promised.
        return false;
    }
}
