#include "actions/lifecycle/ActionManager.h"

#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateCode.h"
#include "actions/lifecycle/InspectorActionDataFiller.h"
#include "evaluation/OriginKestleID.h"
#include "evaluation/content/AdviceList.h"
#include "runtime/logs/EMsg.h"

#include "sites/Site.h"

#include "evaluation/MessageLocation.h"

ActionManager& ActionManager::The() {
    static ActionManager& manager = *new ActionManager;
    return manager;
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

void ActionManager::AddRelevantAction(MessageLocation& item, unsigned long index, bool becameRelevant) {
    const uint32_t at = static_cast<uint32_t>(index);
    for (RelevantAction& listed : m_relevantActions) {
        if (listed.index != at) continue;
        listed.id = item.Id();
        listed.becameRelevant = listed.becameRelevant || becameRelevant;
        return;
    }
    m_relevantActions.push_back({at, item.Id(), becameRelevant});
}

void ActionManager::LocationRelevant(const MessageLocation&, bool) { ++m_relevanceChanges; }

void ActionManager::RemoveAdviceIndices(unsigned long first, unsigned long end) {
    const uint32_t from = static_cast<uint32_t>(first), to = static_cast<uint32_t>(end);
    if (to <= from) return;
    std::vector<RelevantAction> kept;
    kept.reserve(m_relevantActions.size());
    for (RelevantAction listed : m_relevantActions) {
        if (listed.index >= from && listed.index < to) continue;
        if (listed.index >= to) listed.index -= to - from;
        kept.push_back(listed);
    }
    m_relevantActions.swap(kept);
    std::set<uint32_t> purged;
    for (uint32_t index : m_purgedConstraints) {
        if (index >= from && index < to) continue;
        purged.insert(index >= to ? index - (to - from) : index);
    }
    m_purgedConstraints.swap(purged);
}

void ActionManager::PurgeActivationConstraintOptimization(unsigned long index) {
    m_purgedConstraints.insert(static_cast<uint32_t>(index));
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
