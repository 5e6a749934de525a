#include "actions/lifecycle/ActionManager.h"

#include <exception>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionAnswerHandler.h"
#include "actions/lifecycle/ActionLogLine.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionScanner.h"
#include "actions/lifecycle/ActionStateEvaluator.h"
#include "actions/lifecycle/ActionTaker.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/GroupStateEvaluator.h"
#include "actions/lifecycle/InspectorActionDataFiller.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/OriginKestleID.h"
#include "foundation/errors/CaughtException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/strings/PercentCoding.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/AdvicePool.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/unix/RestartPending.h"
#include "sites/Notation.h"
#include "sites/Site.h"

ActionRunState& ActionRunState::The() { return ActionManager::The(); }

ActionManager& ActionManager::The() {
    static ProcessWide<ActionManager> manager;
    return *manager;
}

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

// ---- one step per cycle --------------------------------------------------------

void ActionManager::DoWork(uint64_t actionId, TimeInterval& budget) {
    if (m_restart.DoStep(*this, Instant::Now())) return;
    if (m_activeAction) {
        RunActiveActionStep(budget);
        return;
    }
    m_loadRequested = false;
    ActionUIHooks::The().TakeReplies();
    if (m_loadRequested && !m_loadLink.empty())
        ActionUIHooks::The().MakePageAvailable(m_loadLink, m_loadPageName, m_loadChannel);
    if (m_blockActive) {
        // A clock set back before the block began ends it, instead of
        // holding every action back until the clock catches up.
        const Instant now = Instant::Now();
        if (now < m_blockUntil && now >= m_blockUntil - cBlockInterval) return;
        m_blockActive = false;
    }
    ActionScanner(*this).Scan(actionId, budget);
}

namespace {

// The running action's item, when the index still holds it at index.
bool StillAt(const AdviceList& list, uint32_t index, uint64_t actionId) {
    return index < list.GetLength() && list[index].Id() == actionId;
}

}  // namespace

void ActionManager::RunActiveActionStep(TimeInterval& budget) {
    m_activeAction->DoWork(budget);
    if (!m_activeAction->Finished()) return;
    KeepDownloadedFiles(*m_activeAction);

    AdviceList& list = AdviceList::TheAdviceList();
    uint32_t index = m_activeAction->Index();
    const uint64_t actionId = m_activeAction->ActionId();
    ActionReportHooks::The().SetReportPending();
    ActionStateEvaluator::MarkResultAnalysis(index, actionId);
    EMsg::ActionDebugMessage(actionId, "DoWork: Action completed.");
    if (AdvicePool::Exists()) AdvicePool::TheAdvicePool().ClearCaches();
    ProcessTable::TheProcessTable().BeginLoop(EvaluationHooks::The().ApparentServerDate());

    // Whether the action did its job is told by the items' relevance now.
    bool relevant = false, failed = false, expired = false;
    Site* origin = m_activeAction->GetSite();
    list.EvaluateKestleRelevance(origin, m_activeAction->GetOriginKestleId(), relevant, failed, expired);
    // An evaluation that took the item's file out of the index stopped the
    // action on the way (RemoveAdviceIndices).
    if (!m_activeAction) return;
    index = m_activeAction->Index();
    const Site* actionSite = m_activeAction->GetActionSite();
    const MessageFlags flags = list[index].Flags();
    const bool inGroup = (flags & Notation::cMultiActionGroup) != 0;
    if (!inGroup) {
        PostPostActionMessage(actionId);
        WriteActionLogLine(actionId, "ending action");
    } else {
        WriteActionLogLine(actionId, "ending sub action");
    }
    const auto restartKind = m_activeAction->PostActionKind();
    const bool actionFailed = m_activeAction->Aborted();
    const bool forceRun = m_activeAction->PostForce();
    const uint32_t countdown = m_activeAction->PostSeconds();
    const bool countdownGiven = m_activeAction->PostParsed();
    const bool content70 = (flags & Notation::cActionContent70) != 0;
    if (!content70) {
        list.EvaluateKestleRelevance(actionSite, actionId, relevant, failed, expired);
        if (!m_activeAction) return;
        index = m_activeAction->Index();
    }
    DeleteActiveAction();
    if (content70) {
        list.EvaluateKestleRelevance(actionSite, actionId, relevant, failed, expired);
        if (!StillAt(list, index, actionId)) return;
        MessageLocation& item = list.Record(index);
        if (item.Has(Notation::cRelevant) && relevant && failed && !actionFailed) {
            // A member of a group gives up its applicability for the group's
            // sake. A lone action keeps it: the next evaluation would
            // otherwise find it newly applicable and start a new relevance
            // period at once, running it again and again while its relevance
            // holds; kept, it runs again once its relevance has turned false
            // and true again.
            if (inGroup && item.Has(Notation::cApplicable)) item.SetApplicable(false);
            item.SetRelevant(false, index, LogMessage::cEvaluated);
        }
    }
    if (!StillAt(list, index, actionId)) return;
    MessageLocation& item = list.Record(index);

    // The group goes on with its next sub-action, or ends here.
    uint16_t blockFlags = 0;
    {
        NotationReference notation(item);
        blockFlags = notation->ActionState().flagWord;
    }
    const uint16_t restartMarks = ActionStateFlags::cRequiresRestart | ActionStateFlags::cMayRequireRestart;
    const bool subActionFailed =
        failed ? actionFailed : item.Has(Notation::cFailed) && (blockFlags & restartMarks) == 0;
    uint32_t leaderIndex = index;
    if (inGroup) {
        leaderIndex = list.GetMultiActionGroupLeaderIndex(index);
        MessageLocation& leader = list.Record(leaderIndex);
        NotationReference notation(leader);
        NotationActionState& block = notation.Set()->ActionState();
        if (expired || !subActionFailed) {
            ++block.currentLine;
        } else {
            ActionStateBlock::SetState(block, ActionStateCode::GroupAborted, Instant::Now());
            WriteActionLogLine(leader.Id(), "ending group action (aborted)");
            PostPostActionMessage(leader.Id());
        }
    }
    if (failed && item.Has(Notation::cFailed) != subActionFailed) item.SetFailed(subActionFailed);
    // An action still relevant after its run has had its turn for this
    // relevance period: the mark makes the scan drop its entry, and the
    // relevance reset of a new period clears it.
    if (!inGroup && item.Has(Notation::cRelevant)) {
        NotationReference notation(item);
        NotationActionState& block = notation.Set()->ActionState();
        block.flagWord |= ActionStateFlags::cApplicabilityDetermined;
    }

    list.InvalidateFingerprints();
    ++m_createDeleteCount;
    GatherNowIfPutOff(origin);
    if (restartKind == ActionShellParser::NoCommand || actionFailed) return;

    {
        NotationReference notation(list.Record(leaderIndex));
        NotationActionState& block = notation.Set()->ActionState();
        block.flagWord |= ActionStateFlags::cRestartPending;
        if (restartKind == ActionShellParser::Restart) {
            block.flagWord |= ActionStateFlags::cPendingIsRestart;
        } else {
            block.flagWord = static_cast<uint16_t>(block.flagWord & ~ActionStateFlags::cPendingIsRestart);
        }
        block.runAt = Instant();
    }
    UnixPlatform::SetGlobalRestartPending();
    bool remove = false;
    TakeAction(index, actionId, false, false, false, forceRun, countdown, restartKind, nullptr, remove,
               countdownGiven);
}

void ActionManager::KeepDownloadedFiles(const ActiveAction& action) const {
    const Site* site = action.GetSite();
    if (!site) return;
    const DownloadList& downloads = action.Downloads();
    const FileLocation folder = StoragePath::SiteDownloadLocation(site->SiteDirectory());
    for (uint32_t i = 0; i < downloads.GetCount(); ++i) {
        const DownloadFileInfo& entry = downloads.GetDownloadFileInfo(i);
        if (!entry.m_required) continue;
        const Stringy name = entry.GetName();
        const FileLocation file(folder, name.AsConstData());
        FileItem present;
        if (!present.TryToGet(file)) continue;
        try {
            ClientDownloadManager::The().AddOrTouchFile(file, entry.m_utility, entry.m_hash, entry.m_hashType);
        } catch (const std::exception&) {
            // This file is not kept; the next one may be.
        }
    }
}

void ActionManager::DeleteActiveAction() {
    SetRunningActionParameters(nullptr);
    m_activeAction.reset();
}

void ActionManager::GatherNowIfPutOff(Site* site) {
    if (!m_gatherAfterAction) return;
    m_gatherAfterAction = false;
    if (!site) return;
    site->MarkForAutomaticGather();
    ControlManager::The().SetGatherSelectedPending(true);
}

void ActionManager::PrepareForReport() {
    if (m_restart.Pending()) return;
    m_relevantActions.SavedCursor() = m_relevantActions.ScanCursor();
    m_relevantActions.ScanCursor() = m_relevantActions.begin();
    TimeInterval second = TimeInterval::Seconds(1);
    DoWork(0, second);
    if (m_activeAction) {
        TimeInterval slice = TimeInterval::Milliseconds(1);
        DoWork(0, slice);
    }
    m_relevantActions.ScanCursor() = m_relevantActions.SavedCursor();
}

void ActionManager::StartBlockActionTimer() {
    m_blockUntil = Instant::Now() + cBlockInterval;
    m_blockActive = true;
}

void ActionManager::LoadRequested(const std::string& link, const std::string& pageName, uint32_t channel) {
    m_loadRequested = true;
    m_loadLink = link;
    m_loadPageName = pageName;
    m_loadChannel = channel;
}

void ActionManager::OfferAnswered(const ActionOfferContent& offer, bool cancelled, bool accepted, uint32_t error) {
    ActionAnswerHandler(*this).OfferAnswered(offer, cancelled, accepted, error);
}

void ActionManager::ActionRequestAnswered(const ActionRequestContent& request, bool cancelled, bool taken,
                                          bool unattended, uint32_t error) {
    ActionAnswerHandler(*this).ActionRequestAnswered(request, cancelled, taken, unattended, error);
}

void ActionManager::RemindTimeChosen(const TimeObject& time) { ActionAnswerHandler(*this).RemindTimeChosen(time); }

void ActionManager::RemindIntervalChosen(TimeInterval interval) {
    ActionAnswerHandler(*this).RemindIntervalChosen(interval);
}

void ActionManager::RunAtTimeChosen(uint64_t actionId, const TimeObject& runAt) {
    ActionAnswerHandler(*this).RunAtTimeChosen(actionId, runAt);
}

void ActionManager::StorePostActionMessage(uint32_t index, uint64_t actionId, const std::string& title,
                                           const std::string& text) {
    RelevantActionItem& entry = FindRelevantActionInSet(index, actionId);
    entry.m_postActionMessageTitle = PercentDecode(ConstData(title));
    entry.m_postActionMessageText = PercentDecode(ConstData(text));
}

void ActionManager::PostPostActionMessage(uint64_t actionId) {
    try {
        const RelevantActionItem& entry = FindRelevantActionInSet(actionId);
        if (!entry.m_postActionMessageTitle.empty() && !entry.m_postActionMessageText.empty()) {
            ActionMessageContent message;
            message.id = actionId;
            message.title = entry.m_postActionMessageTitle;
            message.text = entry.m_postActionMessageText;
            message.timeout = 15;
            message.isCompletionMessage = true;
            message.includeRemoteUsers = true;
            ActionUIHooks::The().PostMessage(message);
            return;
        }
    } catch (...) {
        // Whatever went wrong, the user is not left with a stale message.
    }
    try {
        ActionUIHooks::The().PostRemoval(ActionUIRemoval::Message, actionId);
    } catch (...) {
        EMsg::DebugMessage("PostPostActionMessage: removing the message failed", CurrentExceptionName().Text());
    }
}

void ActionManager::SetActiveAction(std::unique_ptr<ActiveAction> action) {
    DeleteActiveAction();
    m_activeAction = std::move(action);
    if (m_activeAction) SetRunningActionParameters(m_activeAction->Parameters());
}

// ---- relevant-action list ----------------------------------------------------

namespace {

bool Stopping() { return ControlManager::The().GetStopRequest(); }

// A complete leaf action or group leader of an action site with the id.
bool IsActionItemWithId(const AdviceList& index, const MessageLocation& item, uint32_t at, uint64_t actionId) {
    if (item.Id() != actionId || !item.Has(MessageLocation::cComplete)) return false;
    const Site* site = item.GetSite();
    return site && site->IsAnyActionSite() && index.IsLeafOrGroupLeader(item, at);
}

}  // namespace

void ActionManager::AddRelevantAction(MessageLocation& item, unsigned long index, bool purge) {
    const auto [entry, inserted] = m_relevantActions.Insert(static_cast<uint32_t>(index), item.Id());
    item.SetTransient(MessageLocation::cInRelevantActionList, true);
    if (!inserted && purge) entry->m_constraint.Purge();
}

void ActionManager::PurgeActivationConstraintOptimization(unsigned long index) {
    const RelevantActionList::iterator entry = m_relevantActions.FindIndex(static_cast<uint32_t>(index));
    if (entry != m_relevantActions.end()) entry->m_constraint.Purge();
}

RelevantActionItem& ActionManager::FindRelevantActionInSet(uint64_t actionId) {
    AdviceList& index = AdviceList::TheAdviceList();
    for (RelevantActionItem& entry : m_relevantActions) {
        if (Stopping()) break;
        if (entry.ActionId() != actionId || entry.Index() >= index.GetLength()) continue;
        const MessageLocation& item = index[entry.Index()];
        if (item.Has(Notation::cRelevant) && IsActionItemWithId(index, item, entry.Index(), actionId)) return entry;
    }
    throw RelevantActionNotFound();
}

RelevantActionItem& ActionManager::FindRelevantActionInSet(uint32_t index, uint64_t actionId) {
    const RelevantActionList::iterator entry = m_relevantActions.Find(index, actionId);
    if (entry == m_relevantActions.end()) throw RelevantActionNotFound();
    return *entry;
}

MessageLocation& ActionManager::FindActionItemById(uint64_t actionId, bool relevantOnly, uint32_t& index) {
    AdviceList& items = AdviceList::TheAdviceList();
    for (const RelevantActionItem& entry : m_relevantActions) {
        if (Stopping()) throw NoSuchAction();
        if (entry.Index() >= items.GetLength()) continue;
        MessageLocation& item = items.Record(entry.Index());
        if (relevantOnly && !item.Has(Notation::cRelevant)) continue;
        if (!IsActionItemWithId(items, item, entry.Index(), actionId)) continue;
        index = entry.Index();
        return item;
    }
    if (relevantOnly) throw NoSuchAction();
    // Relevant items are listed: only the others need the walk of the index.
    for (uint32_t at = 0; at < items.GetLength(); ++at) {
        if (Stopping()) break;
        MessageLocation& item = items.Record(at);
        if (item.Has(Notation::cRelevant) || !IsActionItemWithId(items, item, at, actionId)) continue;
        index = at;
        return item;
    }
    throw NoSuchAction();
}

RelevantActionList::iterator ActionManager::RemoveRelevantAction(RelevantActionList::iterator entry, bool clearMark) {
    AdviceList& items = AdviceList::TheAdviceList();
    if (clearMark && entry->Index() < items.GetLength())
        items.Record(entry->Index()).SetTransient(MessageLocation::cInRelevantActionList, false);
    return m_relevantActions.Remove(entry);
}

void ActionManager::LocationRelevant(const MessageLocation& item, bool relevant) {
    const Site* site = item.GetSite();
    if (!relevant && site && site->IsAnyActionSite()) {
        RemoveFromDownloadPendingList(item.Id());
        EMsg::ActionDebugMessage(item.Id(), "removed from pending list (no longer relevant)");
    }
    ActionReportHooks::The().SetReportPending();
}

void ActionManager::RemoveAdviceIndices(unsigned long first, unsigned long end) {
    if (m_activeAction &&
        m_activeAction->RemoveAdviceIndices(static_cast<uint32_t>(first), static_cast<uint32_t>(end)))
        StopActiveAction();
    m_relevantActions.RemoveIndices(static_cast<uint32_t>(first), static_cast<uint32_t>(end),
                                    [this](const RelevantActionItem& entry) {
                                        ActionUIHooks::The().PostRemoval(ActionUIRemoval::All, entry.ActionId());
                                        RemoveFromDownloadPendingList(entry.ActionId());
                                    });
}

void ActionManager::SetScanForHighPriorityActions() {
    m_relevantActions.ScanCursor() = m_relevantActions.begin();
    m_relevantActions.SavedCursor() = m_relevantActions.begin();
    m_scanForHighPriority = true;
}

bool ActionManager::GetActionOfInterestIndex(uint32_t& index) const {
    if (!m_activeAction) return false;
    index = m_activeAction->Index();
    return true;
}

bool ActionManager::GetActiveActionData(InspectorActionData* data) const {
    if (!data || !m_activeAction) return false;
    try {
        const uint32_t index = m_activeAction->Index();
        if (index >= AdviceList::TheAdviceList().GetLength()) return false;
        InspectorActionDataFiller(m_canDisplayOffers, m_pendingList, &LookupActionParameter).Fill(index, *data);
        data->running = 1;
        data->originItemId = m_activeAction->GetOriginKestleId();
        return true;
    } catch (...) {
        EMsg::DebugMessage("GetActiveActionData failed", CurrentExceptionName().Text());
        return false;
    }
}

bool ActionManager::GetCurrentActionData(InspectorActionData* data) const {
    if (!data) return false;
    try {
        const AdviceList& list = AdviceList::TheAdviceList();
        const uint32_t index = list.CurrentItemIndex();
        if (index >= list.GetLength()) return false;
        InspectorActionDataFiller(m_canDisplayOffers, m_pendingList, &LookupActionParameter).Fill(index, *data);
        if (!data->groupLeader) MarkLeafRunning(*data, OriginKestleID::m_originKestleID);
        return true;
    } catch (...) {
        EMsg::DebugMessage("GetCurrentActionData failed", CurrentExceptionName().Text());
        return false;
    }
}

bool ActionManager::GetActionDataById(uint64_t id, InspectorActionData* data, void (*callback)()) const {
    if (!data) return false;
    try {
        uint32_t index = 0;
        if (!InspectorActionDataFiller::FindActionItem(id, callback, index)) return false;
        InspectorActionDataFiller(m_canDisplayOffers, m_pendingList, &LookupActionParameter).Fill(index, *data);
        if (!data->groupLeader) MarkLeafRunning(*data, 0);
        return true;
    } catch (...) {
        EMsg::DebugMessage("GetActionDataById failed", CurrentExceptionName().Text());
        return false;
    }
}

void ActionManager::MarkLeafRunning(InspectorActionData& data, uint64_t otherOrigin) const {
    constexpr uint8_t cRestartPending = StoredCode(ActionStateCode::RestartPending);
    if (m_activeAction && m_activeAction->ActionId() == data.id) {
        data.running = 1;
        data.originItemId = m_activeAction->GetOriginKestleId();
        return;
    }
    data.originItemId = otherOrigin;
    data.running = data.hasState && data.stateCode == cRestartPending ? 1 : 0;
}

bool ActionManager::LookupActionParameter(ConstData name, ConstData* value) {
    const ActionManager& manager = The();
    const bool running = manager.IsActiveAction() && manager.m_runningParameters;
    const ActionParameterTable* table = running ? manager.m_runningParameters : manager.m_preparedParameters;
    ConstData found;
    if (!table || !table->Find(name, found)) return false;
    if (value) *value = found;
    return true;
}

bool ActionManager::AnyActionSiteIsOriginSite() const {
    const Site* origin = m_activeAction ? m_activeAction->GetSite() : nullptr;
    return origin && origin->IsAnyActionSite();
}

bool ActionManager::IsActionOriginSite(const Site& site) const {
    return m_activeAction && m_activeAction->GetSite() == &site;
}

void ActionManager::StopActiveAction() {
    if (!m_activeAction) return;
    const uint64_t actionId = m_activeAction->ActionId();
    ActionUIHooks::The().PostRemoval(ActionUIRemoval::All, actionId);
    EMsg::ActionDebugMessage(actionId, "StopActiveAction: deleting action.");
    Site* site = m_activeAction->GetSite();
    DeleteActiveAction();
    AdviceList::TheAdviceList().InvalidateFingerprints();
    ++m_createDeleteCount;
    GatherNowIfPutOff(site);
}

void ActionManager::NotifyDeletionAction(uint64_t actionId, const Site&) { m_deletedActions.push_back(actionId); }

bool ActionManager::EvaluateMultiActionState(uint32_t index, MessageLocation& location,
                                             const ActionGroupHeaderSet& headers, ActionData& data, bool continuation,
                                             uint16_t& subActionNumber, bool& runBegins, bool& endOfGroup,
                                             uint32_t& runIndex, uint64_t& runId, TestConstraint* constraint,
                                             bool offerPending) {
    return GroupStateEvaluator(*this).EvaluateMultiActionState(index, location, headers, data, continuation,
                                                               subActionNumber, runBegins, endOfGroup, runIndex,
                                                               runId, constraint, offerPending);
}

bool ActionManager::TakeAction(uint32_t index, uint64_t actionId, bool checkDownloads, bool approved,
                               bool noPostpone, bool forceRun, uint32_t countdownSeconds,
                               ActionShellParser::CommandType restartKind, TestConstraint* constraint, bool& remove,
                               bool useGivenPostpone) {
    return ActionTaker(*this).TakeAction(index, actionId, checkDownloads, approved, noPostpone, forceRun,
                                         countdownSeconds, restartKind, constraint, remove, useGivenPostpone);
}

bool ActionManager::EvaluateActionState(uint32_t index, MessageLocation& location, const ActionGroupHeaderSet* headers,
                                        ActionData& data, bool checkDownloads, bool continuation,
                                        TestConstraint* constraint, bool offerPending) {
    return ActionStateEvaluator(*this).EvaluateActionState(index, location, headers, data, checkDownloads,
                                                           continuation, constraint, offerPending);
}

// ---- ActionManagerOverride ----------------------------------------------------

ActionManagerOverride::ActionManagerOverride()
    : m_actionSite(ActionManager::The().m_actionSite),
      m_pendingList(ActionManager::The().m_pendingList),
      m_nonTimerTrigger(ActionManager::The().m_nonTimerTrigger) {
    Install(nullptr, {}, false);
    ActionManager& manager = ActionManager::The();
    manager.m_relevantActions.Swap(m_relevantActions);
    m_gathering = Gathering::Take(manager);
    m_activeAction = std::move(manager.m_activeAction);
    std::swap(m_restart, manager.m_restart);
    std::swap(m_blockActive, manager.m_blockActive);
    std::swap(m_blockUntil, manager.m_blockUntil);
    std::swap(m_currentItemIndex, manager.m_currentItemIndex);
}

void ActionManagerOverride::SetActiveAction(std::unique_ptr<ActiveAction> action) {
    ActionManager::The().SetActiveAction(std::move(action));
}

ActionManagerOverride::~ActionManagerOverride() {
    ActionManager& manager = ActionManager::The();
    // An action the test left running ends before the process's state returns.
    manager.m_activeAction.reset();
    manager.m_activeAction = std::move(m_activeAction);
    manager.m_runningParameters = nullptr;
    manager.m_restart = m_restart;
    manager.m_blockActive = m_blockActive;
    manager.m_blockUntil = m_blockUntil;
    manager.m_currentItemIndex = m_currentItemIndex;
    Install(m_actionSite, m_pendingList, m_nonTimerTrigger);
    manager.m_relevantActions.Swap(m_relevantActions);
    m_gathering.Put(manager);
}
