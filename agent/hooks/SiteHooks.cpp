#include "agent/hooks/SiteHooks.h"

#include <exception>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/SiteSubscription.h"
#include "evaluation/EvaluateSiteRelevance.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/SiteMastheadReading.h"
#include "evaluation/analyses/PropertyManager.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/IndexMergeContent.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/SiteContentFiles.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "evaluation/readers/ActionExistsReceiver.h"
#include "evaluation/walk/AdvicePool.h"
#include "reporting/reports/ReportManager.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"
#include "uilink/UIConnect.h"

namespace {

// Whether each hold still open stopped the walk: a hold taken before the
// walk existed has nothing to let go. Main thread only, like the holds.
std::vector<bool>& OpenHolds() {
    static std::vector<bool> holds;
    return holds;
}

void HoldBackgroundEvaluation() {
    const bool stopped = AdvicePool::Exists();
    if (stopped) AdvicePool::TheAdvicePool().StopIdle();
    OpenHolds().push_back(stopped);
}

void ReleaseBackgroundEvaluation() {
    if (OpenHolds().empty()) return;
    const bool stopped = OpenHolds().back();
    OpenHolds().pop_back();
    if (!stopped) return;
    try {
        AdvicePool::TheAdvicePool().StartIdle();
    } catch (const std::exception&) {
        // The walk starts again with the next pass of the service loop.
    }
}

void DeleteSiteWithEvaluationHeld(Site& site) { AdvicePool::DeleteSite(site); }
void RestartEvaluationFast() { EvaluationManager::RestartFast(); }
void SetProcessingAction() { EvaluationManager::SetProcessingAction(); }

InspectorContext* BoundEngineContext() {
    return RawInspectorEvaluator::IsBound() ? &TavrelContext::The() : nullptr;
}

bool ReadStoredMasthead(const FileLocation& mastheadFile, SiteMastheadFacts& facts) {
    facts = ReadSiteMasthead(mastheadFile);
    return true;
}

void PurgeRevisedResults() { PropertyManager::The().PurgeRevisedQuestionResults(); }

const Site* HeldActionSite() { return ActionManager::The().GetActionSite(); }
void HoldActionSite(const Site* site) { ActionManager::The().SetActionSite(site); }
bool AnyActionSiteIsOriginSite() { return ActionManager::The().AnyActionSiteIsOriginSite(); }
bool IsActionOriginSite(const Site& site) { return ActionManager::The().IsActionOriginSite(site); }

bool ActionOfInterest(const Site& site, FileLocation& file, uint64_t& actionId) {
    uint32_t index = 0;
    if (!ActionManager::The().GetActionOfInterestIndex(index)) return false;
    AdviceList& list = AdviceList::TheAdviceList();
    if (index >= list.GetLength()) return false;
    const MessageLocation& item = list[index];
    if (item.GetSite() != &site) return false;
    file = item.File().Location();
    actionId = item.Id();
    return true;
}

void StopActiveAction() { ActionManager::The().StopActiveAction(); }
void GatherAfterAction() { ActionManager::The().GatherAfterAction(); }
void ScanForHighPriorityActions() { ActionManager::The().SetScanForHighPriorityActions(); }

void NotifyActionDeleted(unsigned long long actionId, const Site& site) {
    ActionManager::The().NotifyDeletionAction(actionId, site);
    ReportManager::The().NotifyDeletionAction(actionId, site);
}

void NotifySiteDeleted(const Site& site) { ReportManager::The().NotifyDeletionSite(site); }

Site* AddOperatorSite(const FileLocation& actionMasthead, const char* name, uint32_t sequenceNumber) {
    return AddOperatorSiteFromMasthead(actionMasthead, name, sequenceNumber);
}

}  // namespace

void InstallSiteHooks() {
    SiteContentHooks& content = SiteContentHooks::The();
    content.FirstFile = SiteContentFiles::First;
    content.NextFile = SiteContentFiles::Next;
    content.FindFile = SiteContentFiles::Find;
    content.AddFile = SiteContentFiles::Add;
    content.DeleteFile = SiteContentFiles::Delete;
    content.FileCount = SiteContentFiles::Count;
    content.ReleaseFiles = SiteContentFiles::Release;
    content.FlushItemState = SiteContentFiles::FlushItemState;
    content.WriteFileBlock = SiteContentFiles::WriteBlock;
    content.ReadFileBlock = SiteContentFiles::ReadBlock;
    content.ClearActionStateType = SiteContentFiles::ClearActionStateType;
    content.SetFileMissing = SiteContentFiles::SetFileMissing;
    content.SetSideLined = SiteContentFiles::SetSideLined;
    content.BeginMerge = IndexMergeContent::Begin;
    content.HoldEvaluation = HoldBackgroundEvaluation;
    content.ReleaseEvaluation = ReleaseBackgroundEvaluation;
    content.DeleteSite = DeleteSiteWithEvaluationHeld;
    content.RestartEvaluationFast = RestartEvaluationFast;
    content.SetProcessingAction = SetProcessingAction;
    content.EvaluationContext = BoundEngineContext;
    content.EvaluateSiteRelevance = EvaluateSiteRelevance;
    content.ActionExistsInFile = ActionExistsInFile;
    content.PurgeRevisedResults = PurgeRevisedResults;

    SiteServiceHooks& services = SiteServiceHooks::The();
    services.ActionSite = HeldActionSite;
    services.SetActionSite = HoldActionSite;
    services.AnyActionSiteIsOriginSite = AnyActionSiteIsOriginSite;
    services.IsActionOriginSite = IsActionOriginSite;
    services.ActionOfInterest = ActionOfInterest;
    services.StopActiveAction = StopActiveAction;
    services.GatherAfterAction = GatherAfterAction;
    services.ScanForHighPriorityActions = ScanForHighPriorityActions;
    services.NotifyActionDeleted = NotifyActionDeleted;
    services.NotifySiteDeleted = NotifySiteDeleted;
    services.ServerNeedsBrokenUrls = RegistrationManager::ServerNeedsBrokenUrls;
    services.AddCustomSite = AddCustomSiteFromMasthead;
    services.AddOperatorSite = AddOperatorSite;
    services.RandomNumber = UIConnect::GetRandomNumber;
    services.ProgressSetRangeOnce = UIConnect::ProgressSetRangeOnce;
    services.ProgressStopped = UIConnect::ProgressGetStopped;
}

void InstallSiteMastheadReader() { SiteContentHooks::The().ReadMasthead = ReadStoredMasthead; }
