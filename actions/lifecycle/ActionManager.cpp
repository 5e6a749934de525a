#include "actions/lifecycle/ActionManager.h"

#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateCode.h"
#include "actions/lifecycle/ActionAnswerHandler.h"
#include "actions/lifecycle/ActionScanner.h"
#include "actions/lifecycle/ActionStateEvaluator.h"
#include "actions/lifecycle/ActionTaker.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "actions/lifecycle/GroupStateEvaluator.h"
#include "actions/lifecycle/InspectorActionDataFiller.h"
#include "evaluation/OriginKestleID.h"
#include "foundation/strings/PercentCoding.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "sites/Notation.h"
#include "sites/Site.h"

ActionManager& ActionManager::The() {
    static ActionManager& manager = *new ActionManager;
    return manager;
}

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

namespace {

ActionManager::Clock s_clock = &Instant::Now;

}  // namespace

ActionManager::Clock ActionManager::SetClock(Clock clock) {
    const Clock before = s_clock;
    s_clock = clock ? clock : &Instant::Now;
    return before;
}

Instant ActionManager::Now() { return s_clock(); }

// ---- one step per cycle --------------------------------------------------------

void ActionManager::DoWork(uint64_t actionId, TimeInterval& budget) {
    if (m_restart.Pending()) {
        m_restart.DoStep(*this, Now());
        return;
    }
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
        const Instant now = Now();
        if (now < m_blockUntil && now >= m_blockUntil - cBlockInterval) return;
        m_blockActive = false;
    }
    ActionScanner(*this).Scan(actionId, budget);
}

// SKELETON: replaced by the running-action work.
void ActionManager::RunActiveActionStep(TimeInterval& budget) { m_activeAction->DoWork(budget); }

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
    m_blockUntil = Now() + cBlockInterval;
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
    }
}

void ActionManager::SetActiveAction(std::unique_ptr<ActiveAction> action) {
    // SKELETON: the running-action work keeps only m_activeAction.
    m_activeAction = std::move(action);
    if (!m_activeAction) return;
    m_activeActionIndex = m_activeAction->Index();
    m_activeActionId = m_activeAction->ActionId();
    m_activeActionOrigin = m_activeAction->GetActionSite();
    m_activeOriginItemId = m_activeAction->GetOriginKestleId();
}

void ActionManager::AddToDownloadPendingList(uint64_t actionId, TimeInterval delay, Instant now) {
    if (m_pendingList.Find(actionId)) return;
    EMsg::ActionDebugMessage(actionId, "Adding to pending list.");
    m_pendingList.Push({actionId, now, delay, false, false});
}

void ActionManager::RemoveFromDownloadPendingList(uint64_t actionId) { m_pendingList.Remove(actionId); }

void ActionManager::ReceivedDownloadPing(uint64_t actionId, Instant now) {
    m_pendingList.Ping(actionId, now, cPingedDelay);
}

void ActionManager::NonTimerTriggerPendingDownloads() {
    m_nonTimerTrigger = true;
    m_pendingList.TriggerAll();
}

bool ActionManager::DownloadsAvailable(uint64_t actionId, DownloadConfiguration& configuration, Instant now) {
    const DownloadRelayHooks& relay = DownloadRelayHooks::The();
    const PendingList::Entry* listed = m_pendingList.Find(actionId);
    if (!listed) {
        if (relay.DownloadsAvailable(actionId, configuration)) return true;
        m_pendingList.Push({actionId, now, cPendingDelay, false, false});
        return false;
    }
    if (!listed->nonTimerTrigger) {
        const bool clockWentBack = listed->added - listed->delay > now;
        const bool waitOver = clockWentBack || now > listed->added + listed->delay;
        if (!waitOver && !(listed->pinged && relay.DownloadJobOpen())) return false;
    }
    PendingList::Entry entry;
    m_pendingList.Remove(actionId, &entry);
    if (relay.DownloadsAvailable(actionId, configuration)) return true;
    if (entry.nonTimerTrigger) {
        m_pendingList.Push({actionId, entry.added, entry.delay, false, false});
    } else {
        m_pendingList.Push({actionId, now, cPendingDelay, false, false});
    }
    return false;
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

void ActionManager::LocationRelevant(const MessageLocation&, bool) { ++m_relevanceChanges; }

void ActionManager::RemoveAdviceIndices(unsigned long first, unsigned long end) {
    m_relevantActions.RemoveIndices(static_cast<uint32_t>(first), static_cast<uint32_t>(end),
                                    [this](const RelevantActionItem& entry) {
                                        RemoveFromDownloadPendingList(entry.ActionId());
                                    });
}

void ActionManager::SetScanForHighPriorityActions() {
    m_relevantActions.ScanCursor() = m_relevantActions.begin();
    m_relevantActions.SavedCursor() = m_relevantActions.begin();
    m_scanForHighPriority = true;
}

bool ActionManager::GetActionOfInterestIndex(uint32_t& index) const {
    if (m_activeActionIndex == cNoActiveAction) return false;
    index = m_activeActionIndex;
    return true;
}

bool ActionManager::GetActiveActionData(InspectorActionData* data) const {
    if (!data || !IsActiveAction()) return false;
    try {
        if (m_activeActionIndex >= AdviceList::TheAdviceList().GetLength()) return false;
        InspectorActionDataFiller(m_canDisplayOffers, m_pendingList, &LookupActionParameter)
            .Fill(m_activeActionIndex, *data);
        data->running = 1;
        data->originItemId = m_activeOriginItemId;
        return true;
    } catch (...) {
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
        return false;
    }
}

void ActionManager::MarkLeafRunning(InspectorActionData& data, uint64_t otherOrigin) const {
    constexpr uint8_t cRestartPending = StoredCode(ActionStateCode::RestartPending);
    if (IsActiveAction() && m_activeActionId == data.id) {
        data.running = 1;
        data.originItemId = m_activeOriginItemId;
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
    return IsActiveAction() && m_activeActionOrigin != nullptr && m_activeActionOrigin->IsAnyActionSite();
}

bool ActionManager::IsActionOriginSite(const Site& site) const {
    return IsActiveAction() && m_activeActionOrigin == &site;
}

void ActionManager::StopActiveAction() {
    m_activeActionIndex = cNoActiveAction;
    m_activeActionId = 0;
    m_activeActionOrigin = nullptr;
    m_activeOriginItemId = 0;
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
      m_nonTimerTrigger(ActionManager::The().m_nonTimerTrigger),
      m_relevanceChanges(ActionManager::The().m_relevanceChanges) {
    Install(nullptr, {}, false);
    ActionManager& manager = ActionManager::The();
    manager.m_relevantActions.Swap(m_relevantActions);
    manager.m_relevanceChanges = 0;
    m_gathering = Gathering::Take(manager);
    m_activeAction = std::move(manager.m_activeAction);
    std::swap(m_restart, manager.m_restart);
    std::swap(m_blockActive, manager.m_blockActive);
    std::swap(m_blockUntil, manager.m_blockUntil);
    std::swap(m_currentItemIndex, manager.m_currentItemIndex);
    m_clock = ActionManager::SetClock(nullptr);
}

ActionManagerOverride::~ActionManagerOverride() {
    ActionManager& manager = ActionManager::The();
    // An action the test left running ends before the process's state returns.
    manager.m_activeAction.reset();
    manager.m_activeAction = std::move(m_activeAction);
    manager.m_restart = m_restart;
    manager.m_blockActive = m_blockActive;
    manager.m_blockUntil = m_blockUntil;
    manager.m_currentItemIndex = m_currentItemIndex;
    ActionManager::SetClock(m_clock);
    Install(m_actionSite, m_pendingList, m_nonTimerTrigger);
    manager.m_relevantActions.Swap(m_relevantActions);
    manager.m_relevanceChanges = m_relevanceChanges;
    m_gathering.Put(manager);
}
