// ActionManager: the process-wide action manager. So far it holds what run
// control asks of it: the action site, the pending-download list's relay
// announcements and the retry-now flag of the pending downloads. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/time/Instant.h"

class Site;

class ActionManager {
public:
    // Built on first use, destroyed at process exit.
    static ActionManager& The();

    // The action site, or null before it is loaded.
    const Site* GetActionSite() const { return m_actionSite; }
    // Start-up and the client reset hand over the loaded action site (null
    // when it goes); it is not owned.
    void SetActionSite(const Site* site) { m_actionSite = site; }

    // An action whose downloads wait: it gets an entry in the pending-download list.
    void AddPendingDownload(uint64_t actionId);
    void RemovePendingDownload(uint64_t actionId);
    // When the action has an entry in the pending-download list, marks it as
    // announced by the relay at now, so that its downloads are tried again
    // soon; no effect otherwise.
    void ReceivedDownloadPing(uint64_t actionId, Instant now = Instant::Now());
    // Whether the entry was announced, and when; false for no entry or one
    // never announced.
    bool DownloadAnnounced(uint64_t actionId, Instant* when = nullptr) const;

    // Every pending download tries again without waiting for its retry time.
    void NonTimerTriggerPendingDownloads() { m_retryNow = true; }
    bool RetryNowPending() const { return m_retryNow; }
    void ClearRetryNow() { m_retryNow = false; }

private:
    ActionManager() = default;

    struct PendingDownload {
        bool announced = false;
        Instant announcedAt;
    };

    const Site* m_actionSite = nullptr;
    std::map<uint64_t, PendingDownload> m_pendingDownloads;
    bool m_retryNow = false;

    friend class ActionManagerOverride;
};

// Saves the whole state of the action manager (the action site, the
// pending-download list, the retry-now flag), starts from the state of a
// fresh process, and puts the saved state back when it ends, the way
// FileSystemCallsOverride does for the system-call table; for tests. Main
// thread only.
class ActionManagerOverride {
public:
    ActionManagerOverride()
        : m_actionSite(ActionManager::The().m_actionSite),
          m_pendingDownloads(ActionManager::The().m_pendingDownloads),
          m_retryNow(ActionManager::The().m_retryNow) {
        Install(nullptr, {}, false);
    }
    ~ActionManagerOverride() { Install(m_actionSite, m_pendingDownloads, m_retryNow); }
    ActionManagerOverride(const ActionManagerOverride&) = delete;
    ActionManagerOverride& operator=(const ActionManagerOverride&) = delete;

private:
    static void Install(const Site* actionSite, const std::map<uint64_t, ActionManager::PendingDownload>& pending,
                        bool retryNow) {
        ActionManager& manager = ActionManager::The();
        manager.m_actionSite = actionSite;
        manager.m_pendingDownloads = pending;
        manager.m_retryNow = retryNow;
    }

    const Site* m_actionSite;
    std::map<uint64_t, ActionManager::PendingDownload> m_pendingDownloads;
    bool m_retryNow;
};
