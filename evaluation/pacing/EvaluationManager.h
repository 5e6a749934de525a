// EvaluationManager: the pacing of background evaluation. The service loop
// asks PendingWork every cycle and, when it says so, lets Evaluate run one
// slice of the background walk with the budget of the current priority and
// then sleeps in proportion (the engine's own sleep inside the slice
// subtracted). Speed has two settings, slow (idle) and fast (normal), set by
// GoSlow/GoFast and the three restarts. The same unit builds the process-wide
// engine context before anything here is used.
//
// A process-wide singleton (The) whose state is class-wide; main thread
// only. Evaluate catches everything: ControlAction ends the slice quietly,
// any other exception requests a stop with reason 12.
#pragma once

#include <cstdint>

#include "foundation/time/TimeInterval.h"

class EvaluationManager {
public:
    // The seam of the pacing's work (tests replace it; the default is the
    // background pool's slice). The pacing sleeps in run control's Sleep, on
    // the process's clock.
    using SliceRunner = bool (*)(TimeInterval& budget, TimeInterval& engineSleep);
    // What the pacing asks of the process table: a refresh (true when the
    // table changed), the running high-priority process, after the conflict
    // tables are refreshed the running trickle process (null: none), and
    // whether the table wants every refresh as it happens
    // (ProcessTable::WantsEveryRefresh).
    struct ProcessServices {
        bool (*refresh)();
        const char* (*highPriorityProcess)();
        const char* (*trickleProcess)();
        bool (*wantsEveryRefresh)();
    };
    // The stop reason of an unexpected exception during a slice.
    static constexpr uint32_t cUnexpectedEvaluationStopReason = 12;
    // The process table is refreshed during a pass at most this often.
    static constexpr TimeInterval cProcessRefreshInterval = TimeInterval::Seconds(5);

    static EvaluationManager& The();
    ~EvaluationManager();
    EvaluationManager(const EvaluationManager&) = delete;
    EvaluationManager& operator=(const EvaluationManager&) = delete;

    static void GoSlow();
    static void GoFast();
    static void RestartSlow();
    static void RestartFast();
    static void ProcessActionSiteFast();
    static void SetProcessingAction();
    static void UpdateProcessingAction();
    static bool GetProcessingAction() { return s_processingAction; }
    static bool EvaluationComplete() { return s_evaluationComplete; }
    static void ProcessRefresh() { s_processRefresh = true; }
    static void ForceChange();
    // The relevance engine is about to read the process table: a table left
    // stale by the pass start (or the periodic refresh) is refreshed now,
    // with the effects a refresh there would have had. Every process
    // callback of the engine context calls it first, on the main thread as
    // the pacing (no lock); nothing else happens while the table is fresh.
    static void ProcessTableObserved();
    static void InitChangeWatcher();
    static void ResetChangeWatcher();

    // The per-cycle pair.
    static bool PendingWork();
    static void Evaluate();

    // The milliseconds slept after an idle slice that took workedMs: (worked
    // + 1) x sleepIdle / workIdle, within [1, maxAdjust].
    static int64_t IdleSleepMs(int64_t workedMs, uint32_t workIdle, uint32_t sleepIdle, uint32_t maxAdjust);

    static SliceRunner SetSliceRunner(SliceRunner runner);
    // Null restores the process table's own.
    static const ProcessServices* SetProcessServices(const ProcessServices* services);
    // Back to the state of a fresh process (tests).
    static void ResetStateForTesting();
    static bool Paused() { return s_paused; }
    static uint32_t CurrentTrickleSleep() { return s_currentTrickleSleep; }

private:
    EvaluationManager();
    template <typename> friend class ProcessWide;

    static void SleepIdle();
    // The refresh due at a pass start or after cProcessRefreshInterval. When
    // the table does not want every refresh, it is only marked stale and
    // ProcessTableObserved refreshes it: a pass that asks nothing of the
    // process table then reads no process file system.
    static void RefreshProcessTable();
    static void RefreshProcessTableNow();
    static void SetEvaluationFlags(bool actionSitesOnly, bool all);
    template <typename Body>
    static void Restart(Body body);

    static bool s_processingAction;
    static bool s_evaluationComplete;
    static bool s_lastAtFirstSite;
    static bool s_processRefresh;
    static bool s_updateConflictTables;
    static bool s_atFirstSite;
    static TimeInterval s_lastProcessRefresh;
    static bool s_processTableStale;
    static uint32_t s_currentTrickleSleep;
    static const char* s_trickleProcess;
    static bool s_paused;
    static uint32_t s_passStartCounter;
    static bool s_trickleSkip;
};
