// ActionRestartSequence: the action manager's restart record and the
// sequence that carries out a restart or shutdown an action asked for: an
// accepted restart request waits (Requested) until the accepted actions
// have run, a pending one (Pending) is attempted at most once a minute
// through the platform's shutdown command (UnixPlatform::ShutdownCalls),
// re-offered to a logged-in user who did not accept it with forceRun, and
// abandoned after the configured number of attempts
// (_ZIVClient_ActionManager_ForceShutdownAbandonMinutes, 0 meaning no
// limit); the step after abandoning sends a report of changes.
//
// Every attempt counts toward the abandon limit, with forceRun or without:
// the count is read only by a later step, and there is a later step only
// when the attempt failed (the command reported a failure, or the computer
// did not go down within the minute). Counting only forceRun attempts would
// keep a restart that nobody is logged in to be asked about pending for
// ever, and with it every other action.
//
// The clock is the caller's (Instant::Now); a timer ahead of it (the
// clock went back) counts as a minute gone by. Owned by the action manager;
// main thread only.
#pragma once

#include <cstdint>

#include "foundation/time/Instant.h"

class ActionRunner;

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

    // The seconds between two attempts; also how long a logged-in user is
    // given before being asked again.
    static constexpr int64_t cAttemptIntervalSeconds = 60;

    // One step of the manager, at now: sends the report after abandoning
    // when one is due, then, while Pending(), re-offers, waits for the
    // running attempt, abandons or attempts. True while a restart is pending
    // (the manager's step does nothing else then). What the report, saving
    // the sites and the shutdown command throw passes; an exception of the
    // re-offer (finding the item, TakeAction) is caught and ends the step.
    bool DoStep(ActionRunner& manager, Instant now);
    // Start-up: unless the restart is still pending (the boot time did not
    // change) and no attempt was recorded, "AttemptedRestart" becomes false
    // and every leaf action and group leader of an action site loses its
    // restart marks (cRestartPending, cPendingIsRestart); once the computer
    // restarted also cRequiresRestart and the code RestartPending. An item
    // whose notation cannot be read or written keeps its marks.
    static void InitPendingRestart();

private:
    // The restart is offered to the logged-in user again.
    void ReOffer(ActionRunner& manager);
    void Abandon();
    void Attempt(Instant now);

    bool m_pending = false;
    uint32_t m_kind = 0;
    Instant m_timer;
    bool m_requested = false;
    uint64_t m_actionId = 0;
    bool m_withoutAsking = false;
    uint32_t m_attempts = 0;
    bool m_reportAfterAbandon = false;
};
