#include "evaluation/pacing/EvaluationManager.h"

#include <algorithm>

#include "evaluation/EvaluationHooks.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "evaluation/InspectorInterrupterPort.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/walk/AdvicePool.h"
#include "evaluation/walk/BackgroundTimer.h"
#include "evaluation/walk/EasyBackgroundReceiver.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ChangeWatcher.h"
#include "runtime/processes/ProcessTable.h"
#include "sites/Site.h"

bool EvaluationManager::s_processingAction = true;
bool EvaluationManager::s_evaluationComplete = false;
bool EvaluationManager::s_lastAtFirstSite = true;
bool EvaluationManager::s_processRefresh = false;
bool EvaluationManager::s_updateConflictTables = true;
bool EvaluationManager::s_atFirstSite = false;
TimeInterval EvaluationManager::s_lastProcessRefresh;
bool EvaluationManager::s_processTableStale = false;
uint32_t EvaluationManager::s_currentTrickleSleep = 1;
const char* EvaluationManager::s_trickleProcess = nullptr;
bool EvaluationManager::s_paused = false;
uint32_t EvaluationManager::s_passStartCounter = 0;
bool EvaluationManager::s_trickleSkip = false;

namespace {

void RunControlSleep(int milliseconds, bool breakOnCommand) {
    ControlManager::The().Sleep(milliseconds, breakOnCommand);
}

bool PoolSlice(TimeInterval& budget, TimeInterval& engineSleep) {
    return AdvicePool::TheAdvicePool().DoBackgroundAdviceEvaluation(budget, engineSleep);
}

bool RefreshTable() {
    return ProcessTable::TheProcessTable().BeginLoop(EvaluationHooks::The().ApparentServerDate(), ClientCpuBudget::The());
}
const char* HighPriority() { return ProcessTable::TheProcessTable().HighPriorityProcessActive(); }
const char* TrickleProcess() {
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.RefreshConflictTable();
    table.RefreshTrickleConflictTable();
    return table.TrickleProcessActive();
}
bool WantsEveryRefresh() { return ProcessTable::TheProcessTable().WantsEveryRefresh(); }
const EvaluationManager::ProcessServices cTableServices = {&RefreshTable, &HighPriority, &TrickleProcess,
                                                           &WantsEveryRefresh};
const EvaluationManager::ProcessServices* gProcesses = &cTableServices;

EvaluationManager::SliceRunner gSlice = &PoolSlice;

InspectorInterrupterPort& Interrupter() { return TavrelContext::The(); }

}  // namespace

EvaluationManager& EvaluationManager::The() {
    static ProcessWide<EvaluationManager> manager;
    return *manager;
}

EvaluationManager::EvaluationManager() {
    // The evaluation context first: the background pool, started on its
    // first use, makes its guards on the bound context.
    TavrelContext::The();
    GoFast();
}

EvaluationManager::~EvaluationManager() { EMsg::DebugMessage("EvaluationManager destructor"); }

EvaluationManager::SliceRunner EvaluationManager::SetSliceRunner(SliceRunner runner) {
    SliceRunner previous = gSlice;
    gSlice = runner ? runner : &PoolSlice;
    return previous;
}

const EvaluationManager::ProcessServices* EvaluationManager::SetProcessServices(const ProcessServices* services) {
    const ProcessServices* previous = gProcesses;
    gProcesses = services ? services : &cTableServices;
    return previous;
}

void EvaluationManager::ResetStateForTesting() {
    s_processingAction = true;
    s_evaluationComplete = false;
    s_lastAtFirstSite = true;
    s_processRefresh = false;
    s_updateConflictTables = true;
    s_atFirstSite = false;
    s_lastProcessRefresh = TimeInterval();
    s_processTableStale = false;
    s_currentTrickleSleep = 1;
    s_trickleProcess = nullptr;
    s_paused = false;
    s_passStartCounter = 0;
    s_trickleSkip = false;
}

void EvaluationManager::GoSlow() {
    OptionsManager& options = OptionsManager::The();
    options.SetPriority(OptionsManager::cPriorityIdle);
    ClientCpuBudget::The().SetPriority(ClientCpuBudget::cLowPriority);
    InspectorInterrupterPort& port = Interrupter();
    port.SetSleepMs(options.GetSleepIdle());
    port.SetWorkMs(options.GetWorkIdle());
    port.SetInterruptWindowMs(options.GetInterruptSeconds() * 1000);
    s_currentTrickleSleep = options.GetSlowTrickleSleep();
    port.SetTrickleSleepMs(s_currentTrickleSleep);
}

void EvaluationManager::GoFast() {
    OptionsManager& options = OptionsManager::The();
    options.SetPriority(OptionsManager::cPriorityNormal);
    ClientCpuBudget::The().SetPriority(ClientCpuBudget::cHighPriority);
    InspectorInterrupterPort& port = Interrupter();
    port.SetSleepMs(options.GetSleepNormal());
    port.SetWorkMs(options.GetWorkNormal());
    port.SetInterruptWindowMs(options.GetInterruptSeconds() * 1000);
    s_currentTrickleSleep = 1;
    port.SetTrickleSleepMs(s_currentTrickleSleep);
}

void EvaluationManager::SetEvaluationFlags(bool actionSitesOnly, bool all) {
    for (Site* site = Site::list; site; site = site->Next()) {
        const bool flag = all ? true : (actionSitesOnly ? site->IsAnyActionSite() : true);
        if (site->EvaluationFlag() == flag) continue;
        site->SetEvaluationFlag(flag);
        site->SetChanged();
    }
}

template <typename Body>
void EvaluationManager::Restart(Body body) {
    AdvicePool& pool = AdvicePool::TheAdvicePool();
    pool.StopIdle();
    ScopeExit restartIdle([&pool] { pool.StartIdle(); });
    body();
    s_evaluationComplete = false;
    s_lastAtFirstSite = pool.BackGroundAdviceEvaluationAtFirstSite();
}

void EvaluationManager::RestartSlow() {
    Restart([] {
        EMsg::VerboseMessage(s_processingAction ? "EvaluationManager::Restart Slow Action Only"
                                                : "EvaluationManager::Restart Slow All");
        SetEvaluationFlags(s_processingAction, !s_processingAction);
        GoSlow();
    });
}

void EvaluationManager::RestartFast() {
    Restart([] {
        EMsg::DebugMessage("EvaluationManager::Restart Fast ALL");
        AdvicePool::TheAdvicePool().ResetResumeState();
        SetEvaluationFlags(false, true);
        GoFast();
    });
}

void EvaluationManager::ProcessActionSiteFast() {
    Restart([] {
        SetEvaluationFlags(true, false);
        GoFast();
    });
}

void EvaluationManager::SetProcessingAction() {
    s_processingAction = true;
    EMsg::DebugMessage("EvaluationManager::SetProcessingAction (on)");
    SetEvaluationFlags(true, false);
}

void EvaluationManager::UpdateProcessingAction() {
    const EvaluationHooks& actions = EvaluationHooks::The();
    const bool processing = actions.ActionCreateDeleteCount() != 0 || actions.IsActiveAction();
    if (processing == s_processingAction) return;
    s_processingAction = processing;
    EMsg::DebugMessage(processing ? "EvaluationManager::UpdateProcessingAction (on)"
                                  : "EvaluationManager::UpdateProcessingAction (off)");
}

void EvaluationManager::ForceChange() { ChangeWatcher::The().ForceChange(); }
void EvaluationManager::InitChangeWatcher() { ChangeWatcher::The().Init(); }
void EvaluationManager::ResetChangeWatcher() { ChangeWatcher::The().Reset(); }

void EvaluationManager::SleepIdle() { RunControlSleep(static_cast<int>(OptionsManager::The().GetSleepIdle()), true); }

void EvaluationManager::RefreshProcessTableNow() {
    if (gProcesses->refresh()) {
        ChangeWatcher::The().ForceChange();
        s_updateConflictTables = true;
        OptionsManager::The().SetHighPriorityActive(gProcesses->highPriorityProcess() != nullptr);
    }
    // Cleared only once the refresh is through: one that threw is tried
    // again by the next question.
    s_processTableStale = false;
}

void EvaluationManager::RefreshProcessTable() {
    if (gProcesses->wantsEveryRefresh()) {
        RefreshProcessTableNow();
    } else {
        s_processTableStale = true;
    }
    s_lastProcessRefresh = BackgroundTimer::Elapsed();
}

void EvaluationManager::ProcessTableObserved() {
    if (s_processTableStale) RefreshProcessTableNow();
}

bool EvaluationManager::PendingWork() {
    if (s_processRefresh) {
        s_evaluationComplete = true;
        s_processRefresh = false;
        return false;
    }
    AdvicePool& pool = AdvicePool::TheAdvicePool();
    const bool atFirst = pool.BackGroundAdviceEvaluationAtFirstSite();
    s_atFirstSite = atFirst;
    if (atFirst && !s_lastAtFirstSite && !s_evaluationComplete) {
        s_evaluationComplete = true;
        s_lastAtFirstSite = true;
        return false;
    }
    s_lastAtFirstSite = atFirst;
    if (pool.BackGroundAdviceEvaluationStopped()) {
        SleepIdle();
        return false;
    }
    if (atFirst) {
        const ChangeWatcher& watcher = ChangeWatcher::The();
        if (!watcher.PendingChange() && !watcher.TimeChangedMark() && !watcher.ForcedChange()) {
            const bool odd = (s_passStartCounter++ & 1) != 0;
            if (odd) {
                SleepIdle();
                return false;
            }
        }
        RefreshProcessTable();
    }
    OptionsManager& options = OptionsManager::The();
    if (options.GetHighPriorityActive()) {
        if (!s_paused) {
            s_paused = true;
            pool.StopIdle();
            EMsg::Pausing();
            pool.StartIdle();
        }
        SleepIdle();
        return false;
    }
    if (s_paused) {
        EMsg::Resuming();
        s_paused = false;
    }
    if (atFirst && s_updateConflictTables) {
        s_updateConflictTables = false;
        s_trickleProcess = gProcesses->trickleProcess();
    }
    InspectorInterrupterPort& port = Interrupter();
    port.SetTrickleMode(false);
    if (!s_trickleProcess) return true;
    port.SetTrickleMode(true);
    port.SetTrickleSleepMs(s_currentTrickleSleep);
    SleepIdle();
    return true;
}

int64_t EvaluationManager::IdleSleepMs(int64_t workedMs, uint32_t workIdle, uint32_t sleepIdle, uint32_t maxAdjust) {
    const int64_t s = (workedMs + 1) * static_cast<int64_t>(sleepIdle) / std::max<uint32_t>(workIdle, 1);
    return std::clamp<int64_t>(s, 1, maxAdjust);
}

void EvaluationManager::Evaluate() {
    try {
        InspectorInterrupterPort& port = Interrupter();
        if (s_atFirstSite) {
            ChangeWatcher& watcher = ChangeWatcher::The();
            (void)watcher.SystemChanged();
            const bool nonFs = watcher.IsNonFileSystemChange();
            watcher.StartWatching();
            if (port.TrickleMode()) {
                if (!s_trickleSkip) {
                    s_trickleSkip = true;
                } else if (!nonFs) {
                    s_trickleSkip = false;
                    return;
                }
            }
            EasyBackgroundReceiver::UpdateChangeTime();
        }
        if (BackgroundTimer::Elapsed() - s_lastProcessRefresh > cProcessRefreshInterval) {
            RefreshProcessTable();
            AdvicePool::TheAdvicePool().ClearCaches();
        }
        OptionsManager& options = OptionsManager::The();
        TimeInterval engineSleep;
        int64_t sleepMs = 0;
        switch (options.GetPriority()) {
            case OptionsManager::cPriorityIdle: {
                TimeInterval budget = TimeInterval::Milliseconds(options.GetWorkIdle());
                const TimeInterval before = BackgroundTimer::Elapsed();
                gSlice(budget, engineSleep);
                const int64_t worked = (BackgroundTimer::Elapsed() - before).WholeMilliseconds();
                sleepMs = IdleSleepMs(worked, options.GetWorkIdle(), options.GetSleepIdle(),
                                      OptionsManager::GetMaxSleepAdjust());
                break;
            }
            case OptionsManager::cPriorityLowest: {
                TimeInterval budget = TimeInterval::Milliseconds(options.GetWorkLowest());
                gSlice(budget, engineSleep);
                sleepMs = options.GetSleepLowest();
                break;
            }
            case OptionsManager::cPriorityNormal: {
                TimeInterval budget = TimeInterval::Milliseconds(options.GetWorkNormal());
                gSlice(budget, engineSleep);
                sleepMs = options.GetSleepNormal();
                break;
            }
            default:
                return;
        }
        const int64_t engineMs = engineSleep.WholeMilliseconds();
        if (sleepMs > engineMs) RunControlSleep(static_cast<int>(sleepMs - engineMs), true);
    } catch (const ControlAction&) {
        // The service loop deals with the stop or the command.
    } catch (...) {
        // The last resort of the evaluation loop: anything else, an
        // allocation failure included, stops the agent with its reason logged.
        EMsg::UnexpectedEvaluationException();
        ControlManager::The().SetStopRequest(cUnexpectedEvaluationStopReason);
    }
}
