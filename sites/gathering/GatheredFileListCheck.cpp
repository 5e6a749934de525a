#include "sites/gathering/GatheredFileListCheck.h"

#include <string>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/ConstData.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"
#include "sites/filelists/STDFileList.h"
#include "sites/gathering/Gather.h"

namespace {

// The epoch is one short line; more is never read.
constexpr uint32_t cEpochReadLimit = 64;
constexpr char cEpochChanged[] = "Action site epoch changed, starting client reset";

// The first line of the epoch file; throws the file layer's exceptions.
std::string ReadEpoch(const Site& site) {
    const FileLocation file = StoragePath::LocalSiteFile(site.GatherDirectory(), cActionSiteEpochFile);
    FileReadingPath path(file);
    FileReader reader(path, 0);
    byte bytes[cEpochReadLimit];
    Buffer cursor(Data(bytes, bytes + sizeof bytes));
    while (!cursor.Exhausted() && reader.Unfinished()) reader >> cursor;
    std::string text(cursor.Used().Chars(), cursor.UsedLength());
    const std::string::size_type end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

void ResetClient() {
    Log::MakeEntry(cEpochChanged);
    ControlManager::The().SetSoftClientResetPending();
    ControlManager::The().ForceRelaySelect();
    OptionsManager::The().SetComputerId(0);
    OptionsManager::The().SetRegistrationCount(0);
}

// A revised "columns_qid" in the new list makes stored global results
// obsolete. A failure only keeps the old results: the gather goes on.
void PurgeRevisedResults() {
    try {
        SiteContentHooks::The().PurgeRevisedResults();
    } catch (const DebuggableException&) {
        EMsg::DebugMessage("Failed purging revised question results.");
    }
}

// The running action's content file when its item belongs to site.
struct ActionOfInterest {
    FileLocation file;
    uint64_t id = 0;
};

// The running action's content file in the new list: code 20 when the
// staged copy still holds it (or, for its origin site, when nothing is
// staged); the action stops when the file goes or no longer holds it.
TransportStatus CheckActionOfInterest(const STDFileList& list, Site& site, const ActionOfInterest& action) {
    const SiteServiceHooks& actions = SiteServiceHooks::The();
    const FileLocation& current = action.file;
    if (!Gather::STDFileListFinalLocationInList(list, site, current)) {
        actions.StopActiveAction();
        return TransportStatus::Success();
    }
    const FileLocation staged = StoragePath::StageLocation(site.GatherDirectory(), current.Name());
    if (!Gather::STDFileListFindItemOnStage(list, site, staged)) return TransportStatus::Success();
    FileItem stagedFile;
    if (!stagedFile.TryToGet(staged)) {
        if (actions.IsActionOriginSite(site)) {
            actions.GatherAfterAction();
            return TransportStatus(cTransportActiveAction);
        }
        return TransportStatus::Success();
    }
    if (SiteContentHooks::The().ActionExistsInFile(staged, action.id)) {
        actions.GatherAfterAction();
        return TransportStatus(cTransportActiveAction);
    }
    actions.StopActiveAction();
    return TransportStatus::Success();
}

}  // namespace

bool CheckActionSiteEpoch(const Site& site) {
    bool changed = false;
    try {
        const std::string epoch = ReadEpoch(site);
        SubsectionStore& options = UnixPlatform::ZIVGlobalOptionStore();
        bool found = false;
        Stringy stored = options.GetString(cActionSiteEpochOption, found);
        if (found) {
            ConstData storedText = stored.AsConstData();
            if (storedText.Length() > 0 && storedText.Chars()[storedText.Length() - 1] == '\0') {
                storedText = storedText.Sub(0, storedText.Length() - 1);
            }
            changed = !Ascii::EqualIgnoringCase(storedText, ConstData(epoch));
        }
        if (!found || changed) options.SetString(cActionSiteEpochOption, ConstData(epoch));
    } catch (const DebuggableException&) {
        // No epoch file or no readable option: nothing to compare, no reset.
        changed = false;
    }
    if (changed) ResetClient();
    PurgeRevisedResults();
    return changed;
}

TransportStatus CheckGatheredFileList(const STDFileList& list, Site& site) {
    if (!site.IsAnyActionSite()) return TransportStatus::Success();
    if (site.IsMasterActionSite()) CheckActionSiteEpoch(site);
    if (!SameVersions(list.Version(), WithoutTrailingZeroes(list.SourceVersions()), site.GetVersion(),
                      WithoutTrailingZeroes(site.GetManyVersion()))) {
        EMsg::NewActionSiteVersion(list.Version(), list.SourceVersions());
        SiteContentHooks::The().SetProcessingAction();
    }
    ActionOfInterest action;
    if (SiteServiceHooks::The().ActionOfInterest(site, action.file, action.id)) {
        TransportStatus status = CheckActionOfInterest(list, site, action);
        if (!status.GetSuccess()) return status;
    }
    SiteServiceHooks::The().ScanForHighPriorityActions();
    return TransportStatus::Success();
}

void NotifyActionDeleted(unsigned long long actionId, const Site& site) {
    SiteServiceHooks::The().NotifyActionDeleted(actionId, site);
}
