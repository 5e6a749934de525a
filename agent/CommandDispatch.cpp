#include "agent/CommandDispatch.h"

#include "agent/ActionCommandSlot.h"
#include "agent/commands/CommandPollingManager.h"
#include "actions/lifecycle/ActionManager.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "foundation/languages/ManyVersion.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"

namespace {

// The client log's words for the action-site commands, single- and
// multi-version form.
struct ActionSiteWording {
    const char* ignored;
    const char* upToDate;
    const char* difference;
};

constexpr ActionSiteWording cGatherAction{
    "GatherAction command ignored while registering.",
    "GatherAction command received.  Version up to date, gathering skipped.",
    "GatherAction command received.  Version difference, gathering action site.",
};
constexpr ActionSiteWording cGatherActionMV{
    "GatherActionMV command ignored while registering.",
    "GatherActionMV command received.  Version up to date, gathering skipped.",
    "GatherActionMV command received.  Version difference, gathering action site.",
};
// The up-to-date lines of ForceRefresh have never ended with a period.
constexpr ActionSiteWording cForceRefresh{
    "ForceRefresh command ignored while registering.",
    "ForceRefresh command received.  Version up to date, gather skipped",
    "ForceRefresh command received.  Version difference, gathering action site.",
};
constexpr ActionSiteWording cForceRefreshMV{
    "ForceRefreshMV command ignored while registering.",
    "ForceRefreshMV command received.  Version up to date, gather skipped",
    "ForceRefreshMV command received.  Version difference, gathering action site.",
};

ControlCommand Remembered(ClientCommandID command) { return ControlCommand{command, 0, 0, 0}; }

// The action site as a site of the list, which gathering may change.
Site* ActionSite() {
    const Site* actionSite = ActionManager::The().GetActionSite();
    for (Site* site = Site::list; site; site = site->Next()) {
        if (site == actionSite) return site;
    }
    return nullptr;
}

// A multi-version command names the version by the CRC of its parts, with
// trailing zero parts dropped, so 5.1 and 5.1.0.0 are the same version.
bool UpToDate(const Site& site, uint32_t version, bool multiVersion) {
    if (multiVersion) return CRC(WithoutTrailingZeroes(site.GetManyVersion())) == version;
    return site.GetVersion() == version;
}

void GatherActionSite(const ControlCommand& command, bool multiVersion, AuthenticationHandler& auth,
                      ControlCommand& lastCommand) {
    const ActionSiteWording& words = multiVersion ? cGatherActionMV : cGatherAction;
    if (!ControlManager::The().AllowGather()) {
        Log::MakeEntry(words.ignored);
        return;
    }
    Site* site = ActionSite();
    if (!site) return;
    if (UpToDate(*site, command.argument1, multiVersion)) {
        Log::MakeEntry(words.upToDate);
        return;
    }
    Log::MakeEntry(words.difference);
    site->SetRequiredVersion(command.argument1, multiVersion);
    GatherManager::The().GatherAction(auth);
    EvaluationManager::ProcessActionSiteFast();
    EvaluationManager::ForceChange();
    lastCommand = Remembered(ClientCommand::GatherAction);
}

// A refresh re-evaluates and reports in full even when the action site is
// current; only the gather depends on the version.
void ForceRefresh(const ControlCommand& command, bool multiVersion, AuthenticationHandler& auth,
                  ControlCommand& lastCommand) {
    const ActionSiteWording& words = multiVersion ? cForceRefreshMV : cForceRefresh;
    if (!ControlManager::The().AllowGather()) {
        Log::MakeEntry(words.ignored);
        return;
    }
    if (Site* site = ActionSite()) {
        if (UpToDate(*site, command.argument1, multiVersion)) {
            Log::MakeEntry(words.upToDate);
        } else {
            Log::MakeEntry(words.difference);
            site->SetRequiredVersion(command.argument1, multiVersion);
            GatherManager::The().GatherAction(auth);
        }
    }
    EvaluationManager::RestartFast();
    EvaluationManager::ForceChange();
    ReportManager::The().ForceReport();
    lastCommand = Remembered(ClientCommand::ForceRefresh);
}

// Argument 1 is the checksum of the site's URL, argument 2 its version.
void GatherHash(const ControlCommand& command, bool multiVersion, AuthenticationHandler& auth,
                ControlCommand& lastCommand) {
    if (!ControlManager::The().AllowGather()) {
        Log::MakeEntry(multiVersion ? "GatherHashMV command ignored while registering."
                                    : "GatherHash command ignored while registering.");
        return;
    }
    Log::MakeEntry(multiVersion ? "GatherHashMV command received." : "GatherHash command received.");
    bool actionSiteGathered = false, otherSiteGathered = false, alreadyCurrent = false;
    if (!GatherManager::The().GatherMatchingSites(actionSiteGathered, otherSiteGathered, alreadyCurrent,
                                                  command.argument2, multiVersion, command.argument1, auth)) {
        Log::MakeEntry(alreadyCurrent ? "Already have this version of site." : "No matching site.");
        lastCommand = ControlCommand();
        return;
    }
    if (actionSiteGathered) {
        Log::MakeEntry("Processing action site.");
        EvaluationManager::ProcessActionSiteFast();
    } else if (otherSiteGathered) {
        Log::MakeEntry("Processing kestle site.");
        EvaluationManager::RestartSlow();
    } else {
        return;
    }
    EvaluationManager::ForceChange();
    lastCommand = Remembered(ClientCommand::GatherHash);
}

// A ResendReport has the effect of a Register: the report follows the registration.
void Register(const char* line, ControlCommand& lastCommand) {
    Log::MakeEntry(line);
    ControlManager::The().ForceRegister();
    lastCommand = ControlCommand();
}

}  // namespace

ControlCommand TakeNextCommand() {
    ControlCommand command;
    if (TakeActionCommand(command)) return command;
    command = ControlManager::The().GetPendingCommand();
    if (command.command != ClientCommand::None) return command;
    return CommandPollingManager::The().GetPendingCommand();
}

void DispatchCommand(const ControlCommand& command, AuthenticationHandler& auth, ControlCommand& lastCommand) {
    switch (command.command) {
    case ClientCommand::GatherAction:
    case ClientCommand::GatherActionMV:
        GatherActionSite(command, command.command == ClientCommand::GatherActionMV, auth, lastCommand);
        return;
    case ClientCommand::ForceRefresh:
    case ClientCommand::ForceRefreshMV:
        ForceRefresh(command, command.command == ClientCommand::ForceRefreshMV, auth, lastCommand);
        return;
    case ClientCommand::GatherHash:
    case ClientCommand::GatherHashMV:
        GatherHash(command, command.command == ClientCommand::GatherHashMV, auth, lastCommand);
        return;
    case ClientCommand::Register:
        Register("Register command received", lastCommand);
        return;
    case ClientCommand::ResendReport:
        Register("ResendReport command received", lastCommand);
        return;
    default:
        // The rest, above 16 included, are not the loop's to act on.
        return;
    }
}
