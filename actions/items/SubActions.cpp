#include "actions/items/SubActions.h"

#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateFlags.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"

namespace {

bool IsActionItem(const MessageLocation& item) {
    NotationReference notation(item);
    return (notation->ActionState().flagWord & ActionStateFlags::cKindAction) != 0;
}

// Calls visit with the index position of each sub-action in order, until
// visit returns false.
template <typename Visit>
void VisitSubActions(uint32_t leaderIndex, Visit visit) {
    const AdviceList& index = AdviceList::TheAdviceList();
    for (uint32_t i = index.NextLeafChild(leaderIndex, leaderIndex + 1); i < index.GetLength();
         i = index.NextLeafChild(leaderIndex, i + 1))
        if (IsActionItem(index[i]) && !visit(i)) return;
}

}  // namespace

uint32_t FindSubActionAdviceListIndex(uint32_t leaderIndex, uint16_t n) {
    uint32_t found = AdviceList::TheAdviceList().GetLength();
    uint32_t position = 0;
    VisitSubActions(leaderIndex, [&](uint32_t i) {
        if (position++ != n) return true;
        found = i;
        return false;
    });
    return found;
}

uint32_t CountSubActions(uint32_t leaderIndex) {
    uint32_t count = 0;
    VisitSubActions(leaderIndex, [&](uint32_t) {
        ++count;
        return true;
    });
    return count;
}

void StampSubActions(uint32_t leaderIndex, ActionStateCode code) {
    AdviceList& index = AdviceList::TheAdviceList();
    VisitSubActions(leaderIndex, [&](uint32_t i) {
        NotationReference notation(index[i]);
        const NotationActionState& block = notation->ActionState();
        if (ActionStateBlock::IsStateSet(block) && block.stateCode == StoredCode(code)) return true;
        NotationActionState& stamped = notation.Set()->ActionState();
        stamped.flagWord |= ActionStateFlags::cStateSet;
        stamped.stateCode = StoredCode(code);
        return true;
    });
}
