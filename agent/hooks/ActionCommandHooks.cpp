#include "agent/hooks/ActionCommandHooks.h"

#include "actions/script/ActionCommandHooks.h"
#include "agent/ActionCommandSlot.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/SiteSubscription.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/uploads/ArchiveManager.h"
#include "reporting/uploads/ArchiveReader.h"

namespace {

// extract reads an archive the action downloaded, without a length bound.
void ExtractArchiveFile(const FileLocation& archive, const FileLocation& destination) {
    ArchiveReader(archive, destination, 0);
}

// The subscribe command hands over a masthead of its own, never the agent's
// installed one.
Site* SubscribeFromMasthead(const FileLocation& masthead) { return AddSiteFromMasthead(masthead, false); }

// The administrator commands have stored their setting by now; a
// reconciliation that cannot finish is made again at the next start-up or
// the next such command.
void ResolveOperatorSitesAfterCommand() {
    try {
        ResolveOperatorSites();
    } catch (const DebuggableException&) {
    }
}

}  // namespace

void InstallActionCommandHooks() {
    ActionCommandHooks& hooks = ActionCommandHooks::The();
    hooks.SetActionCommand = &SetActionCommand;
    hooks.SyncToServerTime = &RegistrationManager::SyncToServerTime;
    hooks.ExtractArchive = &ExtractArchiveFile;
    hooks.ArchiveNow = [](uint64_t computerId) { return ArchiveManager::The().ArchiveNow(computerId); };
    hooks.UnsubscribeSite = [](const Site* site) { ReportManager::The().UnsubscribeSite(site); };
    hooks.ResolveOperatorSites = &ResolveOperatorSitesAfterCommand;
    hooks.AddSiteFromMasthead = &SubscribeFromMasthead;
}
