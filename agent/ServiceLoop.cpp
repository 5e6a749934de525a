#include "agent/ServiceLoop.h"

#include <string>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/lifecycle/ActionManager.h"
#include "agent/ClientShutdown.h"
#include "agent/CommandDispatch.h"
#include "agent/EvaluationPassEnd.h"
#include "agent/QuietWindow.h"
#include "agent/ServiceLoopSteps.h"
#include "agent/commands/CommandPollingManager.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/relay/RelaySelector.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "reporting/compliance/ClientAPIManager.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/uploads/ArchiveManager.h"
#include "reporting/uploads/UploadManager.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "uilink/ConsoleUserCache.h"

namespace {

constexpr StopReason cNoActionSite = 4;
constexpr StopReason cRegistrationFailure = 5;
constexpr StopReason cResetFailure = 6;

// The console user is looked up at most this often.
constexpr TimeInterval cConsoleCheckInterval = TimeInterval::Seconds(30);
// The compliance interface's share of a cycle.
constexpr TimeInterval cComplianceBudget = TimeInterval::Milliseconds(100);
constexpr uint32_t cUploadPauseWaitSeconds = 1;
constexpr uint32_t cUploadResumeWaitSeconds = 30;

// Set by the first request to start sampling; sampling passes wait for it.
bool gProcessSamplingEnabled = false;

// A timer that has run its interval, or whose last time lies ahead (the
// clock went back). Exactly the interval does not count.
bool Due(Instant now, Instant last, TimeInterval interval) { return now < last || now - last > interval; }

void RefreshConsoleUser(ServiceLoopState& state) {
    const Instant now = Instant::Now();
    if (!Due(now, state.lastConsoleCheck, cConsoleCheckInterval)) return;
    state.lastConsoleCheck = now;
    UpdateLocalUserOnConsoleFromMainThread();
}

// A paused upload manager takes new settings; it runs again with them.
void ConfigureUploads(ServiceLoopState& state) {
    UploadManager* uploads = state.uploadManager.get();
    if (!uploads || ControlManager::The().IsUnregistered() || !uploads->Paused() ||
        !RegistrationManager::IsUploadCompatible())
        return;
    OptionsManager& options = OptionsManager::The();
    if (options.RefreshCommunicationControls()) SetProxyAuthentication(state.auth);
    Stringy relay;
    options.BuildUploadParentRelay(relay);
    if (relay != state.parentRelay) {
        state.parentRelay = relay;
        uploads->SetParentRelay(relay);
    }
    uploads->SetAuthHandler(options.GetProxyUser().CString(), options.GetProxyPass().CString(), nullptr, nullptr,
                            options.GetProxyServer().CString(), options.GetProxyPort());
    ApplyUploadManagerSettings(*uploads);
    uploads->Resume(cUploadResumeWaitSeconds);
}

void RunArchives(ServiceLoopState& state) {
    UploadManager* uploads = state.uploadManager.get();
    if (!uploads) return;
    ArchiveManager::The().DoWork(OptionsManager::The().ComputerId(), *uploads, uploads->Paused());
}

void RunComplianceInterface() {
    ClientAPIManager& api = ClientAPIManager::The();
    if (api.IsProcessingRequestFast()) EvaluationManager::GoFast();
    ClientCpuBudget::The().Balance(0);
    (void)api.DoWork(cComplianceBudget);
    ClientCpuBudget::The().Balance(0);
}

void FollowAddressChanges(ServiceLoopState& state) {
    ControlManager& control = ControlManager::The();
    const Instant changed = control.IPChanged(Instant::Now());
    if (!state.ipChangeSeen) {
        state.ipChangeSeen = true;
        state.lastIPChange = changed;
    }
    if (changed == state.lastIPChange) {
        (void)control.GetConnectedToZIVNetwork(state.auth);
        return;
    }
    state.lastIPChange = changed;
    TakeNewProxySettings(state.auth, state.uploadManager.get());
    control.TriggerConnectionEvent(state.auth);
}

void RememberSelectedRelay(ServiceLoopState& state) {
    const HostSelectorEntry& selected = SelectedHostSelectorEntry();
    state.lastRelayHost = selected.name;
    state.lastRelayAddress = selected.address;
    state.lastRelayPort = selected.port;
}

// Another relay serves the agent now: high-priority actions may have become
// reachable, and the action site is processed again.
void NoteRelayChange(ServiceLoopState& state) {
    const HostSelectorEntry& selected = SelectedHostSelectorEntry();
    if (selected.name == state.lastRelayHost && selected.address == state.lastRelayAddress &&
        selected.port == state.lastRelayPort)
        return;
    ActionManager::The().SetScanForHighPriorityActions();
    EvaluationManager::SetProcessingAction();
    state.lastRelayHost.clear();
    state.lastRelayAddress = 0;
    state.lastRelayPort = 0;
}

bool RegistrationDue(ServiceLoopState& state, const Site& site) {
    state.needRelaySelect = false;
    const uint32_t selection = RelaySelector::The().State();
    if (selection != RelaySelector::cNotStarted && selection != RelaySelector::cFinished) return true;
    return ControlManager::The().NeedToRegister(site.SiteDirectory(), state.needRelaySelect);
}

// False when the registration failed (the loop ends).
bool Register(ServiceLoopState& state, const Site& site) {
    ControlManager& control = ControlManager::The();
    UploadManager* uploads = state.uploadManager.get();
    const bool wasUnregistered = control.IsUnregistered();
    if (!wasUnregistered) RememberSelectedRelay(state);
    TakeNewProxySettings(state.auth, uploads);
    if (!RegisterAgent(site.SiteLocator(), site.SiteDirectory(), !state.needRelaySelect, *state.logger))
        return EndLoop(cRegistrationFailure);

    const bool unregistered = control.IsUnregistered();
    if (!wasUnregistered && unregistered) {
        state.unregisteredSince = Instant::Now();
        control.ClearAllowGather();
    } else if (wasUnregistered && !unregistered) {
        control.SetGatherAllPending(true);
    }
    if (!unregistered) NoteRelayChange(state);

    // A later upload-settings step resumes the manager with the new values.
    Stringy relay;
    OptionsManager::The().BuildUploadParentRelay(relay);
    if (uploads && ((unregistered && !uploads->Paused()) || relay != state.parentRelay ||
                    !RegistrationManager::IsUploadCompatible()))
        uploads->Pause(cUploadPauseWaitSeconds);
    return true;
}

void PollForCommands(ServiceLoopState& state) {
    const OptionsManager& options = OptionsManager::The();
    if (!options.GetCommandPollEnable()) return;
    const Instant now = Instant::Now();
    if (!Due(now, state.lastCommandPoll, TimeInterval::Seconds(options.GetCommandPollIntervalSeconds()))) return;
    state.lastCommandPoll = now;
    CommandPollingManager::The().PollForCommands(state.auth);
}

void RunActions() {
    ActionManager& actions = ActionManager::The();
    uint64_t downloadId = 0;
    if (!actions.IsActiveAction()) ClientDownloadManager::The().DoWork(downloadId, Stringy());
    if (downloadId != 0) {
        EMsg::ActionDebugMessage(downloadId, "Download manager finished with this download.");
        actions.RemoveFromDownloadPendingList(downloadId);
    } else if (const uint64_t pending = ClientAPIManager::The().GetPendingActionID()) {
        if (const Site* site = actions.GetActionSite()) {
            const std::string id = std::to_string(pending);
            (void)AdviceList::TheAdviceList().EvaluateKestleRelevance(site->UrlText().AsConstData(),
                                                                      ConstData(id));
        }
    }
    TimeInterval budget = TimeInterval::Milliseconds(OptionsManager::The().GetActionWork());
    actions.DoWork(downloadId, budget);
    ClientCpuBudget::The().Balance(0);
}

// Gathering, one evaluation slice, the end of a pass, reports and actions;
// false when the loop ends.
bool RunContentSteps(ServiceLoopState& state) {
    ControlManager& control = ControlManager::The();
    GatherManager& gathers = GatherManager::The();
    if (control.GetGatherAllPending() && CanGatherNow(state.unregisteredSince)) {
        gathers.GatherAll(state.auth);
        control.SetGatherAllPending(false);
        control.SetGatherSelectedPending(false);
        if (StopRequested()) return false;
    }
    if (control.GetGatherSelectedPending() && CanGatherNow(state.unregisteredSince)) {
        (void)gathers.AutomaticGather(true, state.auth);
        control.SetGatherSelectedPending(false);
        if (StopRequested()) return false;
    }
    if (!ActionManager::The().GetActionSite()) return EndLoop(cNoActionSite);

    if (EvaluationManager::PendingWork()) {
        if (CanGatherNow(state.unregisteredSince)) (void)gathers.AutomaticGather(false, state.auth);
        if (!ActionManager::The().GetActionSite()) return EndLoop(cNoActionSite);
        ClientCpuBudget::The().ForceBalance(0, 0);
        EvaluationManager::Evaluate();
        ClientCpuBudget::The().Reset();
        if (StopRequested()) return false;
    }
    if (EvaluationManager::EvaluationComplete() || AdviceList::TheAdviceList().GetLength() == 0) {
        if (!EndEvaluationPass(state)) return false;
    }
    ReportManager::The().DoWork(*state.logger, state.auth);
    if (!OptionsManager::The().GetHighPriorityActive()) RunActions();
    return true;
}

// The content steps cost one event message when they throw, whatever they
// throw; the cycle goes on with its command, which may be what repairs the
// cause.
bool RunGuardedContentSteps(ServiceLoopState& state) {
    try {
        return RunContentSteps(state);
    } catch (...) {
        EMsg::UnexpectedError();
        return true;
    }
}

}  // namespace

bool RunServiceCycle(ServiceLoopState& state) {
    ControlManager& control = ControlManager::The();
    if (!control.ServiceMessageLoop()) return false;

    RefreshConsoleUser(state);
    const Site* site = ActionManager::The().GetActionSite();
    if (!site) return EndLoop(cNoActionSite);
    EnforceQuietWindow();
    if (StopRequested()) return false;
    ConfigureUploads(state);
    RunArchives(state);
    if (StopRequested()) return false;
    RunComplianceInterface();
    if (StopRequested()) return false;
    FollowAddressChanges(state);
    if (RegistrationDue(state, *site) && !Register(state, *site)) return false;
    if (control.GetClientResetPending() && !ResetClient(*state.logger)) return EndLoop(cResetFailure);
    PollForCommands(state);

    if (!RunGuardedContentSteps(state)) return false;
    if (StopRequested()) return false;

    DispatchCommand(TakeNextCommand(), state.auth, state.lastCommand);
    return control.ServiceMessageLoop();
}

void RunServiceLoop(ServiceLoopState& state) {
    while (RunServiceCycle(state)) {
    }
}

bool CanGatherNow(const Instant& unregisteredSince) {
    const ControlManager& control = ControlManager::The();
    if (!control.IsUnregistered()) return true;
    if (!control.AllowGather()) return false;
    const Instant now = Instant::Now();
    if (now < unregisteredSince) return true;
    return now - unregisteredSince >
           TimeInterval::Seconds(OptionsManager::The().GetRelaySelectGatherInhibitSeconds());
}

void UpdateClientProcessTable(bool start) {
    if (start) gProcessSamplingEnabled = true;
    if (!gProcessSamplingEnabled) return;
    (void)ProcessTable::TheProcessTable().BeginLoop(RegistrationManager::GetApparentServerDate(),
                                                    ClientCpuBudget::The());
}
