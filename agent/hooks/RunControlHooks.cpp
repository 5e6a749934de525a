#include "agent/hooks/RunControlHooks.h"

#include <memory>

#include "actions/lifecycle/ActionManager.h"
#include "agent/commands/CommandPollingManager.h"
#include "agent/relay/RelaySelector.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/InspectorInterrupterPort.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/control/RunControlHooks.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "uilink/UIConnect.h"
#include "uilink/UIListenConfigData.h"

namespace {

void ConfigureListener(bool listen, uint16_t port, const ClientWOLForwardingParameters& parameters) {
    WriteToIOMan(std::make_unique<UIListenConfigData>(listen, port, parameters));
}

void DownloadPinged(uint64_t actionId) { ActionManager::The().ReceivedDownloadPing(actionId); }

bool ActionSiteVersion(uint32_t& version, ConstManyVersionRef& manyVersion) {
    const Site* actionSite = ActionManager::The().GetActionSite();
    if (!actionSite) return false;
    version = actionSite->GetVersion();
    manyVersion = actionSite->GetManyVersion();
    return true;
}

bool WouldGatherMatchingSites(bool& found, uint32_t version, bool multiVersion, uint32_t urlChecksum) {
    return GatherManager::The().WouldGatherMatchingSites(found, version, multiVersion, urlChecksum);
}

// Only a context with an interrupter port paces its checks; any other has
// no timer to reset.
void ResetEvaluationTooSoonTimer() {
    if (auto* port = dynamic_cast<InspectorInterrupterPort*>(AdviceListReceiver::context)) port->ResetTooSoonTimer();
}

void CommandArrived(const ControlCommand& command) {
    CommandPollingManager::The().NewMessageArrived(command.command, command.messageId, command.argument1,
                                                   command.argument2);
}

void ForEachChangedSite(const ChangedSiteVisit& visit) {
    for (Site* site = Site::list; site; site = site->Next()) {
        if (!site->Changed()) continue;
        visit(site->Name(), [site] { site->Save(); });
    }
}

void Reconnected(AuthenticationHandler& auth) {
    RelaySelector::The().SetRetryNow();
    CommandPollingManager::The().PollForCommands(auth);
    GatherManager::The().TriggerNonTimerRetry();
    ReportManager::The().ForceReport();
    ActionManager::The().NonTimerTriggerPendingDownloads();
}

}  // namespace

void InstallRunControlHooks() {
    RunControlHooks& hooks = RunControlHooks::The();
    hooks.ReadCommand = ReadCommand;
    hooks.ConfigureListener = ConfigureListener;
    hooks.DownloadPinged = DownloadPinged;
    hooks.ActionSiteVersion = ActionSiteVersion;
    hooks.WouldGatherMatchingSites = WouldGatherMatchingSites;
    hooks.ResetEvaluationTooSoonTimer = ResetEvaluationTooSoonTimer;
    hooks.CommandArrived = CommandArrived;
    hooks.SelectedRelay = SelectedHostSelectorEntry;
    hooks.SetSelectedRelay = SetSelectedHostSelectorEntry;
    hooks.IsValidRelay = IsValidRelay;
    hooks.ForEachChangedSite = ForEachChangedSite;
    hooks.Reconnected = Reconnected;
}
