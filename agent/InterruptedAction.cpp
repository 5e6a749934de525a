/*
 * Walks the advice list for the remembered action id and resets the state block of the first entry
 * that qualifies, then forgets the id.
 */
#include "agent/InterruptedAction.h"

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

constexpr uint16_t cRunningFlag = 0x0001;

bool IsInterruptedAction(AdviceList& list, unsigned long index, uint64_t id) {
    const MessageLocation& item = list[index];
    if (item.Id() != id) return false;
    const Site* site = item.GetSite();
    // An action site may be absent, hence the null test before the site is asked.
    return site && site->IsAnyActionSite() && list.IsLeafOrGroupLeader(item, index);
}

}  // namespace

void ResetInterruptedActionState(NotationActionState& state, const Instant& now) {
    // Only bit 0 goes: 0x0005 becomes 0x0004. The cast is needed because ~ works on a promoted
    // int.
    state.flagWord = static_cast<uint16_t>(state.flagWord & ~cRunningFlag);
    state.stateCode = 0;
    state.stopLine = state.currentLine;
    state.lastStateChange = now;
    state.distributionStart = Instant();
}

void SettleInterruptedAction() {
    OptionsManager& options = OptionsManager::The();
    const uint64_t id = options.GetActiveActionId();
    if (id != 0) {
        AdviceList& list = AdviceList::TheAdviceList();
        for (unsigned long i = 0; i < list.GetLength(); ++i) {
            if (!IsInterruptedAction(list, i, id)) continue;
            try {
                NotationReference notation(list[i]);
                ResetInterruptedActionState(notation.Set()->ActionState(), Instant::Now());
            } catch (...) {
                // An unreadable notation keeps its old state; the action code
                // judges it again on its next pass.
            }
            // Outside the try, so the search ends at the first match even when its notation could
            // not be read.
            break;
        }
    }
    options.SetActiveActionId(0);
}
