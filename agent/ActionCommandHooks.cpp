#include "agent/ActionCommandHooks.h"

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

}  // namespace

void InstallActionCommandHooks() {
    ActionCommandHooks& hooks = ActionCommandHooks::The();
    hooks.SetActionCommand = &SetActionCommand;
    hooks.SyncToServerTime = &RegistrationManager::SyncToServerTime;
    hooks.ExtractArchive = &ExtractArchiveFile;
    hooks.ArchiveNow = [](uint64_t computerId) { return ArchiveManager::The().ArchiveNow(computerId); };
    hooks.ForceColumnUpdate = [] { ReportManager::The().SetForceColumnUpdate(); };
    hooks.UnsubscribeSite = [](const Site* site) { ReportManager::The().UnsubscribeSite(site); };
    hooks.AddSiteFromMasthead = &AddSiteFromMasthead;
}
