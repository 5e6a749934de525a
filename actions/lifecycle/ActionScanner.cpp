/*
 * Walks the relevant-action list with a cursor kept in the list itself, so a walk cut short
 * resumes where it stopped. Walk hands each entry to Consider, which drops it, passes over it or
 * builds a TakeRequest and calls gTaker; the first action taken ends the scan. When Walk returns
 * true and a restart has been requested, WalkForAcceptedActions looks for accepted actions still
 * to run before it lets the restart begin. The state tested is a copy of the item's notation
 * block, so it has to be read again after a step that may change it.
 */
#include "actions/lifecycle/ActionScanner.h"

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionLogLine.h"
#include "actions/lifecycle/ActionRestartSequence.h"
#include "actions/lifecycle/ActionRunner.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionStateEvaluator.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/time/Stopwatch.h"
#include "runtime/control/ControlManager.h"
#include "sites/Site.h"

namespace {

using namespace ActionStateFlags;

bool TakeThroughManager(ActionRunner& manager, const ActionScanner::TakeRequest& request, bool& remove) {
    return manager.TakeAction(request.index, request.actionId, request.checkDownloads, request.approved,
                              request.noPostpone, request.forceRun, request.countdownSeconds, request.restartKind,
                              request.constraint, remove, request.useGivenPostpone);
}

// One pointer for the whole process: a taker set through SetTaker serves every scanner until it is
// set again.
ActionScanner::Taker gTaker = &TakeThroughManager;

bool Stopping() { return ControlManager::The().GetStopRequest(); }

// With several flags given, one set bit is enough: cKindAnalysis | cKindNewStyleAnalysis matches a
// block that has either kind.
bool Has(const NotationActionState& block, uint16_t flags) { return (block.flagWord & flags) != 0; }

// Returns a copy, so the notation reference is released here and later writes to the item do not
// show in the result.
NotationActionState ReadBlock(const MessageLocation& item) {
    const NotationReference notation(item);
    return notation->ActionState();
}

// A final code keeps the action from being offered again; a cancelled
// request on an offer the user has not accepted does not: the offer stays
// open.
bool HeldByFinalCode(const MessageLocation& item, const NotationActionState& block) {
    // The code byte counts only while the state is marked as set; a leftover code without the mark
    // holds nothing back.
    if (!ActionStateBlock::IsStateSet(block)) return false;
    const auto code = static_cast<ActionStateCode>(block.stateCode);
    if (!IsFinalStateCode(code)) return false;
    return !(code == ActionStateCode::CancelledByUser && item.Has(Notation::cOffer) && !Has(block, cOfferAccepted));
}

// How the entry is offered: a pending restart or shutdown goes ahead
// without downloads or approval; an action the user allowed (or whose
// request fell due) runs without the download check; anything else is
// checked from the start.
ActionScanner::TakeRequest TakeRequestFor(uint32_t index, uint64_t actionId, uint16_t flags, bool runNow,
                                          TestConstraint& constraint) {
    ActionScanner::TakeRequest request;
    request.index = index;
    request.actionId = actionId;
    request.constraint = &constraint;
    // Tested before the user's permission: with both cRestartPending and cUserAllowedRun set, the
    // request is for the restart, and checkDownloads and approved keep their false defaults.
    if (flags & cRestartPending) {
        request.restartKind = (flags & cPendingIsRestart) ? ActionShellParser::Restart : ActionShellParser::Shutdown;
        return request;
    }
    const bool allowed = (flags & cUserAllowedRun) || runNow;
    request.checkDownloads = !allowed;
    request.approved = allowed;
    return request;
}

// Whether the entry is still listed: taking an action re-reads its item,
// and a content file found broken then leaves the index, and its entries
// the list.
bool StillListed(RelevantActionList& list, const RelevantActionItem* entry) {
    // Compares addresses and never reads through the given pointer, which may belong to an entry
    // that is already gone.
    for (const RelevantActionItem& listed : list)
        if (&listed == entry) return true;
    return false;
}

}  // namespace

ActionScanner::Taker ActionScanner::SetTaker(Taker taker) {
    const Taker before = gTaker;
    gTaker = taker ? taker : &TakeThroughManager;
    return before;
}

void ActionScanner::Scan(uint64_t actionId, const TimeInterval& budget) {
    try {
        if (!Walk(actionId, budget)) return;
        WalkForAcceptedActions();
    } catch (...) {
        // The entry that failed is behind the cursor already: the next
        // cycle goes on with the one after it.
    }
}

bool ActionScanner::Walk(uint64_t actionId, const TimeInterval& budget) {
    RelevantActionList& list = m_manager.GetRelevantActionList();
    Stopwatch stopwatch;
    stopwatch.Start();
    // An earlier scan may have left the cursor beyond the wanted action, so the search starts
    // over.
    if (actionId != 0) list.ScanCursor() = list.begin();
    bool found = false;
    while (list.ScanCursor() != list.end() && !Stopping()) {
        if (Consider(actionId, found) == Outcome::Taken) return false;
        if (found) return false;
        // The wanted action is looked for in the whole list, however long
        // that takes; an ordinary scan yields once its budget is spent.
        if (actionId == 0 && stopwatch.ElapsedTime() > budget) return false;
    }
    // A stop request also leads here; WalkForAcceptedActions asks for it again before it looks at
    // an entry.
    list.ScanCursor() = list.begin();
    m_manager.ClearScanForHighPriorityActions();
    return true;
}

ActionScanner::Outcome ActionScanner::Consider(uint64_t actionId, bool& found) {
    RelevantActionList& list = m_manager.GetRelevantActionList();
    AdviceList& items = AdviceList::TheAdviceList();
    const RelevantActionList::iterator entry = list.ScanCursor();
    // Moved on before anything can remove the entry or throw, so the cursor does not stay on an
    // entry that is gone or that fails every time.
    ++list.ScanCursor();
    const uint32_t index = entry->Index();
    if (index >= items.GetLength()) {
        // No record to look at (nor a mark to clear): nothing can be done
        // with the entry, and the inspectors are not pointed at it.
        m_manager.RemoveRelevantAction(entry, false);
        return Outcome::Next;
    }
    m_manager.SetCurrentItemIndex(index);
    MessageLocation& item = items.Record(index);
    const Site* site = item.GetSite();
    if (!item.Has(MessageLocation::cComplete) || !site || !site->IsAnyActionSite()) {
        m_manager.RemoveRelevantAction(entry, true);
        return Outcome::Next;
    }
    const bool leader = items.IsMultiActionGroupLeader(index);
    if (!item.Has(Notation::cLeaf) && !leader) {
        m_manager.RemoveRelevantAction(entry, false);
        return Outcome::Next;
    }

    const NotationActionState block = ReadBlock(item);
    // A pending restart keeps an irrelevant item listed; EndAction would otherwise drop the entry
    // and the restart would not be offered from here.
    if (!item.Has(Notation::cRelevant) && !Has(block, cRestartPending)) {
        EndAction(entry, item, block, leader);
        return Outcome::Next;
    }
    if (Has(block, cApplicabilityDetermined) && !Has(block, cRestartPending)) {
        m_manager.RemoveRelevantAction(entry, false);
        return Outcome::Next;
    }
    // Set when an offer or request is posted; without this test the same question would be put
    // again on each pass.
    if (entry->m_awaitingReply) return Outcome::Next;
    if (m_manager.Restart().Requested() && leader && ActionStateBlock::IsStateSet(block) &&
        block.stateCode == StoredCode(ActionStateCode::RestartPending))
        return Outcome::Next;
    if (!item.Has(Notation::cBeenReceived)) return Outcome::Next;

    if (actionId == 0) {
        if (!ActionStateEvaluator::MatchesPriority(item, m_manager.ScanForHighPriorityActionsPending()))
            return Outcome::Next;
    } else if (item.Id() != actionId) {
        return Outcome::Next;
    }
    // The run-now mark is good for one attempt: it is cleared here even if a test below passes
    // over the entry.
    const bool runNow = entry->m_runNow;
    entry->m_runNow = false;
    if (actionId != 0) {
        found = true;
        list.ScanCursor() = list.begin();
    }

    // An entry whose kind is still unknown (no bit of cKindMask set) goes on; it leaves the list
    // only when a kind is known and cKindAction is not part of it.
    if (!leader && Has(block, cKindMask) && !Has(block, cKindAction)) {
        m_manager.RemoveRelevantAction(entry, false);
        return Outcome::Next;
    }
    if (Has(block, cKindAnalysis | cKindNewStyleAnalysis)) return Outcome::Next;
    if (HeldByFinalCode(item, block)) return Outcome::Next;
    {
        const NotationReference notation(item);
        if (entry->m_constraint.StillConstrained(*notation, index)) return Outcome::Next;
    }

    // Read afresh because block was copied before the constraint test.
    const uint16_t flags = ReadBlock(item).flagWord;
    // The address is kept for StillListed, since the iterator may no longer be usable once the
    // taker has run.
    const RelevantActionItem* const taken = &*entry;
    bool remove = false;
    if (gTaker(m_manager, TakeRequestFor(index, entry->ActionId(), flags, runNow, entry->m_constraint), remove))
        return Outcome::Taken;
    if (remove && StillListed(list, taken)) m_manager.RemoveRelevantAction(entry, true);
    return Outcome::Next;
}

// The block passed in is the copy made before ClearState, so the run count tested further down is
// the one from before the group was ended.
void ActionScanner::EndAction(RelevantActionList::iterator entry, MessageLocation& item,
                              const NotationActionState& block, bool leader) {
    AdviceList& items = AdviceList::TheAdviceList();
    const uint64_t actionId = entry->ActionId();
    const uint32_t index = entry->Index();
    if (leader && block.stopLine != 0) {
        WriteActionLogLine(actionId, "ending group action (no longer relevant)");
        {
            NotationReference notation(item);
            ActionStateBlock::ClearState(notation.Set()->ActionState(), Instant::Now());
        }
        items.ClearAllChildBecameApplicable(index);
        m_manager.PostPostActionMessage(actionId);
    }
    const ActionUIHooks& ui = ActionUIHooks::The();
    ui.PostRemoval(ActionUIRemoval::Offer, actionId);
    // With a run count of zero the action's own request is withdrawn too; after a run only the
    // offer is.
    if (block.runCount == 0) ui.PostRemoval(ActionUIRemoval::Action, actionId);
    m_manager.RemoveRelevantAction(entry, true);
}

// Moves the shared cursor: on an early return it stays at the accepted action, where the next
// ordinary scan starts. After a full pass it is at the end, and the next Walk sets it back to the
// start.
void ActionScanner::WalkForAcceptedActions() {
    if (!m_manager.Restart().Requested()) return;
    RelevantActionList& list = m_manager.GetRelevantActionList();
    const AdviceList& items = AdviceList::TheAdviceList();
    for (; list.ScanCursor() != list.end(); ++list.ScanCursor()) {
        if (Stopping()) return;
        const uint32_t index = list.ScanCursor()->Index();
        if (index >= items.GetLength()) continue;
        m_manager.SetCurrentItemIndex(index);
        const NotationActionState block = ReadBlock(items[index]);
        if (Has(block, cUserAllowedRun) && !Has(block, cStateSet)) return;
    }
    // The report is forced before the restart becomes pending, and both happen only when no
    // accepted action without a state code was found.
    ActionReportHooks::The().ForceReport();
    m_manager.Restart().BeginPending();
}
