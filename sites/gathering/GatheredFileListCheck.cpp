#include "sites/gathering/GatheredFileListCheck.h"

#include <string>

#include "actions/ActionManager.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/analyses/PropertyManager.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "foundation/bytes/Ascii.h"
#include "reporting/ReportManager.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "foundation/bytes/ConstData.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/gathering/ActionExistsReceiver.h"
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
        PropertyManager::The().PurgeRevisedQuestionResults();
    } catch (const DebuggableException&) {
        EMsg::DebugMessage("Failed purging revised question results.");
    }
}

// The running action's item, when it belongs to site; null otherwise.
const MessageLocation* ActionOfInterest(const Site& site) {
    uint32_t index = 0;
    if (!ActionManager::The().GetActionOfInterestIndex(index)) return nullptr;
    AdviceList& list = AdviceList::TheAdviceList();
    if (index >= list.GetLength()) return nullptr;
    const MessageLocation& item = list[index];
    return item.GetSite() == &site ? &item : nullptr;
}

// The running action's content file in the new list: code 20 when the
// staged copy still holds it (or, for its origin site, when nothing is
// staged); the action stops when the file goes or no longer holds it.
TransportStatus CheckActionOfInterest(const STDFileList& list, Site& site, const MessageLocation& item) {
    ActionManager& actions = ActionManager::The();
    const FileLocation& current = item.File().Location();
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
    if (ActionExistsInFile(staged, item.Id())) {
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
        EvaluationManager::SetProcessingAction();
    }
    if (const MessageLocation* item = ActionOfInterest(site)) {
        TransportStatus status = CheckActionOfInterest(list, site, *item);
        if (!status.GetSuccess()) return status;
    }
    ActionManager::The().SetScanForHighPriorityActions();
    return TransportStatus::Success();
}

void NotifyActionDeleted(unsigned long long actionId, const Site& site) {
    ActionManager::The().NotifyDeletionAction(actionId, site);
    ReportManager::The().NotifyDeletionAction(actionId, site);
}
