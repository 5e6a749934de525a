// ActionRestartSequence: the action manager's restart record and the
// sequence that carries out a restart or shutdown an action asked for: an
// accepted restart request waits (Requested) until the accepted actions
// have run, a pending one (Pending) is attempted at most once a minute
// through the platform's shutdown command, re-offered to a logged-in user
// who did not accept it with forceRun, and abandoned after the configured
// number of attempts. Owned by the action manager; main thread only.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"

class ActionManager;

class ActionRestartSequence {
public:
    // A restart or shutdown is to be carried out; while set, the manager's
    // step does nothing else.
    bool Pending() const { return m_pending; }
    // The user accepted a restart request; the scan lets the accepted
    // actions run first.
    bool Requested() const { return m_requested; }
    // 31 restart, 32 shutdown.
    uint32_t Kind() const { return m_kind; }
    uint64_t ActionId() const { return m_actionId; }
    bool WithoutAsking() const { return m_withoutAsking; }
    uint32_t Attempts() const { return m_attempts; }
    // When the last attempt (or re-offer) began; zero when none.
    Instant Timer() const { return m_timer; }
    bool ReportAfterAbandon() const { return m_reportAfterAbandon; }

    // Nobody is logged in to ask: the restart is pending at once, its timer
    // zero.
    void Arm(uint64_t actionId, uint32_t kind, bool withoutAsking);
    // The user accepted a restart request: recorded unless a restart (31)
    // is recorded already; the timer becomes zero.
    void Accept(uint64_t actionId, uint32_t kind, bool forceRun);
    // No accepted action still waits: the requested restart becomes pending.
    void BeginPending();

    // One step of the manager while Pending(), at now.
    void DoStep(ActionManager& manager, Instant now);
    // Start-up: clears the items' restart marks once the computer restarted
    // (or an attempt was recorded and none is pending any more).
    void InitPendingRestart();

private:
    bool m_pending = false;
    uint32_t m_kind = 0;
    Instant m_timer;
    bool m_requested = false;
    uint64_t m_actionId = 0;
    bool m_withoutAsking = false;
    uint32_t m_attempts = 0;
    bool m_reportAfterAbandon = false;
};
