#include "actions/lifecycle/ActionRunState.h"

#include "actions/downloads/DownloadRelayHooks.h"
#include "runtime/logs/EMsg.h"

void ActionRunState::AddToDownloadPendingList(uint64_t actionId, TimeInterval delay, Instant now) {
    if (m_pendingList.Find(actionId)) return;
    EMsg::ActionDebugMessage(actionId, "Adding to pending list.");
    m_pendingList.Push({actionId, now, delay, false, false});
}

void ActionRunState::RemoveFromDownloadPendingList(uint64_t actionId) { m_pendingList.Remove(actionId); }

void ActionRunState::ReceivedDownloadPing(uint64_t actionId, Instant now) {
    m_pendingList.Ping(actionId, now, cPingedDelay);
}

void ActionRunState::NonTimerTriggerPendingDownloads() {
    m_nonTimerTrigger = true;
    m_pendingList.TriggerAll();
}

bool ActionRunState::DownloadsAvailable(uint64_t actionId, DownloadConfiguration& configuration, Instant now) {
    const DownloadRelayHooks& relay = DownloadRelayHooks::The();
    const PendingList::Entry* listed = m_pendingList.Find(actionId);
    if (!listed) {
        if (relay.DownloadsAvailable(actionId, configuration)) return true;
        m_pendingList.Push({actionId, now, cPendingDelay, false, false});
        return false;
    }
    if (!listed->nonTimerTrigger) {
        const bool clockWentBack = listed->added - listed->delay > now;
        const bool waitOver = clockWentBack || now > listed->added + listed->delay;
        if (!waitOver && !(listed->pinged && relay.DownloadJobOpen())) return false;
    }
    PendingList::Entry entry;
    m_pendingList.Remove(actionId, &entry);
    if (relay.DownloadsAvailable(actionId, configuration)) return true;
    if (entry.nonTimerTrigger) {
        m_pendingList.Push({actionId, entry.added, entry.delay, false, false});
    } else {
        m_pendingList.Push({actionId, now, cPendingDelay, false, false});
    }
    return false;
}
