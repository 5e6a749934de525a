// ActionRunState: what the evaluation of an action reads and changes of the
// action manager's state besides the item itself: the action site, and the
// download pending list (the actions whose files the relay did not yet
// hold, with when to ask again, shortened by a relay's download ping and by
// a connection event) with its non-timer trigger. The action manager is
// the process's one ActionRunState (ActionManager derives from it); the
// evaluation pieces (ActionEvaluationSteps, ActionStateEvaluator,
// GroupStateEvaluator, TestConstraint) take this state in place of the
// manager, so they stand below it. Main thread only.
#pragma once

#include <cstdint>

#include "actions/lifecycle/PendingList.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"

class DownloadConfiguration;
class Site;

class ActionRunState {
public:
    // The process's state: the action manager's (defined with the manager,
    // which is built on first use).
    static ActionRunState& The();

    // The action site, or null before it is loaded.
    const Site* GetActionSite() const { return m_actionSite; }
    // Start-up and the client reset hand over the loaded action site (null
    // when it goes); it is not owned.
    void SetActionSite(const Site* site) { m_actionSite = site; }

    // The download pending list.
    // The ordinary wait before the relay is asked again, and the wait after a
    // download ping (six times as long).
    static constexpr TimeInterval cPendingDelay = TimeInterval::Seconds(600);
    static constexpr TimeInterval cPingedDelay = cPendingDelay * 6;

    // Lists the action, its wait begun at now, unless it is listed already
    // (the action event "Adding to pending list." marks a new entry).
    void AddToDownloadPendingList(uint64_t actionId, TimeInterval delay, Instant now = Instant::Now());
    // Drops the action's first entry; nothing when it is not listed.
    void RemoveFromDownloadPendingList(uint64_t actionId);
    // The relay announced the action's downloads (a DownloadPing command):
    // its entry's wait begins again at now and lasts cPingedDelay, but a free
    // download slot lets the next question through at once. Nothing when
    // the action is not listed.
    void ReceivedDownloadPing(uint64_t actionId, Instant now = Instant::Now());
    // A connection event: every listed action asks the relay at its next
    // question.
    void NonTimerTriggerPendingDownloads();
    bool GetNonTimerTrigger() const { return m_nonTimerTrigger; }
    void ClearNonTimerTrigger() { m_nonTimerTrigger = false; }
    // Whether the action's downloads may start: the relay is asked
    // (DownloadRelayHooks, which fills configuration) when the action is not
    // listed, its wait is over or the clock went back before it began, it was
    // pinged while a download slot is free, or a connection event came; else
    // false without asking. A "no" lists it again: after a connection event
    // with its earlier start and delay, otherwise from now for cPendingDelay.
    // The relay query's failures pass (the entry is then gone).
    bool DownloadsAvailable(uint64_t actionId, DownloadConfiguration& configuration, Instant now = Instant::Now());
    const PendingList& GetDownloadPendingList() const { return m_pendingList; }

protected:
    ActionRunState() = default;
    ~ActionRunState() = default;
    ActionRunState(const ActionRunState&) = delete;
    ActionRunState& operator=(const ActionRunState&) = delete;

    const Site* m_actionSite = nullptr;
    PendingList m_pendingList;
    bool m_nonTimerTrigger = false;
};
