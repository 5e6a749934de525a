#include "actions/ActionManager.h"

ActionManager& ActionManager::The() {
    static ActionManager manager;
    return manager;
}

void ActionManager::AddPendingDownload(uint64_t actionId) { m_pendingDownloads.emplace(actionId, PendingDownload()); }

void ActionManager::RemovePendingDownload(uint64_t actionId) { m_pendingDownloads.erase(actionId); }

void ActionManager::ReceivedDownloadPing(uint64_t actionId, Instant now) {
    auto entry = m_pendingDownloads.find(actionId);
    if (entry == m_pendingDownloads.end()) return;
    entry->second.announced = true;
    entry->second.announcedAt = now;
}

bool ActionManager::DownloadAnnounced(uint64_t actionId, Instant* when) const {
    auto entry = m_pendingDownloads.find(actionId);
    if (entry == m_pendingDownloads.end() || !entry->second.announced) return false;
    if (when) *when = entry->second.announcedAt;
    return true;
}
