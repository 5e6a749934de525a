#include "actions/lifecycle/ActionAnswerHandler.h"

#include <limits>

#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionLogLine.h"
#include "actions/lifecycle/ActionRestartSequence.h"
#include "actions/lifecycle/ActionRunner.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionStateEvaluator.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"

namespace {

using namespace ActionStateFlags;

void SetFlags(NotationActionState& block, uint16_t flags) { block.flagWord = static_cast<uint16_t>(block.flagWord | flags); }
void ClearFlags(NotationActionState& block, uint16_t flags) {
    block.flagWord = static_cast<uint16_t>(block.flagWord & ~flags);
}

// The code goes in with its flag; the block's other fields (stop line, time
// of the last change) keep what the action's last step wrote.
void StoreCode(NotationActionState& block, ActionStateCode code) {
    SetFlags(block, cStateSet);
    block.stateCode = StoredCode(code);
}

// The notification program could not present the offer or request.
void StoreUIError(NotationActionState& block, uint64_t actionId, uint32_t error) {
    WriteActionLogLine(actionId, "user interface error number: " + std::to_string(error));
    StoreCode(block, ActionStateCode::UserInterfaceError);
    block.uiErrorCode = static_cast<uint8_t>(error);
}

}  // namespace

void ActionAnswerHandler::OfferAnswered(const ActionOfferContent& offer, bool, bool accepted, uint32_t error) {
    RelevantActionItem* entry = nullptr;
    try {
        entry = &m_manager.FindRelevantActionInSet(offer.id);
    } catch (const RelevantActionNotFound&) {
        return;  // the offer went away while the user looked at it
    }
    entry->m_awaitingReply = false;
    const uint32_t index = entry->Index();
    if (error != 0 || accepted) {
        NotationReference notation(AdviceList::TheAdviceList()[index]);
        NotationActionState& block = notation.Set()->ActionState();
        if (error != 0) {
            StoreUIError(block, offer.id, error);
        } else {
            EMsg::DebugMessage("Offer accepted by user");
            SetFlags(block, cOfferAccepted);
            if (block.flagWord & cStateSet) {
                block.stateCode = StoredCode(ActionStateCode::NoState);
                ClearFlags(block, cStateSet);
            }
            SetFlags(block, cHandled);
        }
    }
    ActionStateEvaluator::MarkResultAnalysis(index, offer.id);
}

void ActionAnswerHandler::ActionRequestAnswered(const ActionRequestContent& request, bool cancelled, bool taken,
                                                bool unattended, uint32_t error) {
    const bool restartRequest = request.commandType != 0;
    RelevantActionItem* entry = nullptr;
    uint32_t index = 0;
    try {
        entry = &m_manager.FindRelevantActionInSet(request.id);
        index = entry->Index();
    } catch (const RelevantActionNotFound&) {
        // A restart request outlives its action's relevance: the action ran
        // and only the restart is left to answer.
        if (!restartRequest || !FindInWholeIndex(request.id, index)) return;
    }
    if (entry) {
        entry->m_awaitingReply = false;
        entry->m_runNow = unattended;
    }
    AdviceList& items = AdviceList::TheAdviceList();
    if (error == 0 && !cancelled && !taken) return;

    NotationReference notation(items[index]);
    NotationActionState& block = notation.Set()->ActionState();
    if (error != 0) {
        StoreUIError(block, request.id, error);
        return;
    }
    if (cancelled) {
        ActionReportHooks::The().SetReportPending();
        EMsg::DebugMessage("Action cancelled by user");
        SetFlags(block, cHandled);
        if (restartRequest) {
            StoreCode(block, ActionStateCode::RestartCancelledByUser);
            ClearFlags(block, cRestartPending | cPendingIsRestart);
        } else {
            if (items[index].Has(Notation::cOffer)) ClearFlags(block, cOfferAccepted);
            StoreCode(block, ActionStateCode::CancelledByUser);
        }
        ActionStateEvaluator::MarkResultAnalysis(index, request.id);
        return;
    }
    SetFlags(block, cHandled);
    if (restartRequest) {
        m_manager.Restart().Accept(request.id, request.commandType, request.forceRun);
        return;
    }
    if (request.waitForUI && entry) {
        entry->m_filterSatisfied = true;
        entry->m_filterTime = Instant::Now();
        EMsg::DebugMessage("Action group filter satisfied");
        return;
    }
    EMsg::DebugMessage("Action OK with user");
    SetFlags(block, cUserAllowedRun);
}

void ActionAnswerHandler::RemindTimeChosen(const TimeObject& time) {
    OptionsManager::The().SetPostponedActionRemindTime(Instant(time));
}

void ActionAnswerHandler::RemindIntervalChosen(TimeInterval interval) {
    // An interval beyond what the option holds is cut to its limits rather
    // than wrapped into a reminder at a random moment.
    constexpr int64_t cLongest = std::numeric_limits<int32_t>::max();
    constexpr int64_t cShortest = std::numeric_limits<int32_t>::min();
    int64_t seconds = interval.Microseconds() / TimeInterval::cMicrosecondsPerSecond;
    if (seconds > cLongest) seconds = cLongest;
    if (seconds < cShortest) seconds = cShortest;
    OptionsManager::The().SetPostponedActionRemindIntervalSeconds(static_cast<int32_t>(seconds));
}

void ActionAnswerHandler::RunAtTimeChosen(uint64_t actionId, const TimeObject& runAt) {
    uint32_t index = 0;
    MessageLocation* item = nullptr;
    try {
        item = &m_manager.FindActionItemById(actionId, false, index);
    } catch (const NoSuchAction&) {
        return;  // the action left the content index meanwhile
    }
    NotationReference notation(*item);
    notation.Set()->ActionState().runAt = Instant(runAt);
}

bool ActionAnswerHandler::FindInWholeIndex(uint64_t actionId, uint32_t& index) {
    const AdviceList& items = AdviceList::TheAdviceList();
    for (uint32_t at = 0; at < items.GetLength(); ++at) {
        const MessageLocation& item = items[at];
        if (item.Id() != actionId || !item.Has(MessageLocation::cComplete)) continue;
        const Site* site = item.GetSite();
        if (!site || !site->IsAnyActionSite() || !items.IsLeafOrGroupLeader(item, at)) continue;
        index = at;
        return true;
    }
    return false;
}
