#include "actions/lifecycle/InspectorActionDataFiller.h"

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/SubActions.h"
#include "actions/lifecycle/PendingList.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/OutwardItemSearch.h"
#include "evaluation/notations/NotationReference.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cNoSubAction = 0xFFFFFFFFu;
// The sub-action walk counts in 16 bits; a group never holds this many.
constexpr uint32_t cSubActionLimit = 0xFFFF;

// The look-up by id's memory; it counts only when given a callback.
OutwardItemSearch gActionSearch(OutwardItemSearch::Counting::OnlyWithYield);

uint8_t Bit(bool value) { return value ? 1 : 0; }

bool HasFlag(const NotationActionState& block, uint16_t flag) { return (block.flagWord & flag) != 0; }

}  // namespace

bool InspectorActionDataFiller::PendingListed(uint64_t id) const { return m_pendingList.Find(id) != nullptr; }

void InspectorActionDataFiller::Fill(uint32_t index, InspectorActionData& data) const {
    const AdviceList& list = AdviceList::TheAdviceList();
    const MessageLocation& item = list[index];
    const MessageFlags flags = item.Flags();
    const Notation notation = *NotationReference(item);
    const NotationActionState& block = notation.ActionState();

    data.hasState = Bit(ActionStateBlock::IsStateSet(block));
    data.stateCode = ActionStateBlock::InspectorStateCode(flags, block, m_canDisplayOffers);
    data.relevant = Bit((flags & Notation::cRelevant) != 0);
    data.id = item.Id();
    data.dateTrue = notation.DateTrue().Microseconds();
    data.dateFalse = notation.DateFalse().Microseconds();
    data.multiActionGroup = Bit((flags & Notation::cMultiActionGroup) != 0);
    data.offer = Bit((flags & Notation::cOffer) != 0);
    data.requiresRestart = Bit(HasFlag(block, ActionStateFlags::cRequiresRestart));
    data.mayRequireRestart = Bit(HasFlag(block, ActionStateFlags::cMayRequireRestart));
    data.lastChange = notation.DateChanged().Microseconds();

    const bool leader = list.IsMultiActionGroupLeader(index);
    bool runCountSet = false;
    if (leader) {
        runCountSet = FillGroup(index, data);
    } else {
        data.currentLine = block.currentLine;
        data.stopLine = block.stopLine;
        data.pendingListed = Bit(PendingListed(item.Id()));
        data.describedId = 0;
        data.subAction = cNoSubAction;
    }

    data.groupLeader = Bit(leader);
    data.tryCount = block.tryCount;
    if (!runCountSet) data.runCount = block.runCount;
    data.tryStart = block.tryStart.Microseconds();
    data.lastStateChange = block.lastStateChange.Microseconds();
    data.offerAccepted = Bit(HasFlag(block, ActionStateFlags::cOfferAccepted));
    data.uiErrorCode = block.uiErrorCode;
    data.SetParameterLookup(m_lookup);
}

bool InspectorActionDataFiller::FillGroup(uint32_t index, InspectorActionData& data) const {
    const AdviceList& list = AdviceList::TheAdviceList();
    const MessageLocation& leader = list[index];
    const MessageFlags flags = leader.Flags();
    const NotationActionState block = NotationReference(leader)->ActionState();
    constexpr uint8_t cRestartPending = StoredCode(ActionStateCode::RestartPending);
    const uint16_t current = block.currentLine;
    const bool started = block.stopLine != 0 || (data.hasState && block.stateCode == cRestartPending);

    bool described = false, anyRelevant = false, anyFailedValid = false;
    uint32_t walked = 0;
    for (; walked < cSubActionLimit; ++walked) {
        const uint32_t at = FindSubActionAdviceListIndex(index, static_cast<uint16_t>(walked));
        if (at >= list.GetLength()) break;
        const MessageLocation& sub = list[at];
        const Notation notation = *NotationReference(sub);
        const NotationActionState& subBlock = notation.ActionState();
        const int64_t becameFalse = notation.DateFalse().Microseconds();
        if (becameFalse > data.lastChange) data.lastChange = becameFalse;
        if (HasFlag(subBlock, ActionStateFlags::cRequiresRestart)) data.requiresRestart = 1;
        if (HasFlag(subBlock, ActionStateFlags::cMayRequireRestart)) data.mayRequireRestart = 1;
        anyRelevant = anyRelevant || sub.Has(Notation::cRelevant);
        anyFailedValid = anyFailedValid || (sub.Has(Notation::cFailed) && sub.Has(Notation::cFailedValid));
        if (current > 0 && walked == current - 1u && sub.Has(Notation::cEverRelevant)) {
            data.currentLine = subBlock.currentLine;
            data.stopLine = subBlock.stopLine;
            data.pendingListed = Bit(PendingListed(sub.Id()));
            data.describedId = sub.Id();
            data.subAction = walked;
            described = true;
        }
    }

    bool runCountSet = false;
    if (!described && started) {
        // The group as a whole: the sub-action it reached (1-based), and no
        // code but a pending restart while it is under way.
        data.currentLine = static_cast<uint16_t>(walked == 0 ? 1 : walked);
        data.stopLine = block.stopLine;
        data.pendingListed = 0;
        data.describedId = leader.Id();
        data.subAction = cNoSubAction;
        data.hasState = 1;
        if (data.stateCode != cRestartPending) data.stateCode = 0;
        data.runCount = block.runCount > 0 ? static_cast<uint16_t>(block.runCount - 1) : block.runCount;
        runCountSet = true;
    } else if (!described) {
        data.currentLine = block.currentLine;
        data.stopLine = block.stopLine;
        data.pendingListed = Bit(PendingListed(leader.Id()));
        data.describedId = leader.Id();
        data.subAction = cNoSubAction;
    }

    const bool content70 = (flags & Notation::cActionContent70) != 0;
    data.failed = Bit(!started && ((flags & Notation::cFailed) != 0 || (content70 && anyFailedValid)));
    data.running = Bit(started);
    data.originItemId = 0;
    // A newer-style group is relevant only through a relevant sub-action.
    if (content70 && !started && data.relevant == 1 && !anyRelevant) data.relevant = 0;
    return runCountSet;
}

bool InspectorActionDataFiller::FindActionItem(uint64_t id, void (*callback)(), uint32_t& index) {
    const AdviceList& list = AdviceList::TheAdviceList();
    auto candidate = [&](uint32_t i) {
        const MessageLocation& item = list[i];
        if (!item.Has(MessageLocation::cComplete)) return false;
        const Site* site = item.GetSite();
        return site && site->IsAnyActionSite() && list.IsLeafOrGroupLeader(item, i);
    };
    auto matches = [&](uint32_t i) { return list[i].Id() == id; };
    return gActionSearch.Find(list.GetLength(), list.CurrentItemIndex(), id, candidate, matches, callback, index);
}

void InspectorActionDataFiller::ForgetLookups() { gActionSearch.Forget(); }
