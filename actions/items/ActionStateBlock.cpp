#include "actions/items/ActionStateBlock.h"

#include "actions/items/ActionStateFlags.h"

namespace ActionStateBlock {

namespace {

constexpr uint16_t cCounterLimit = 0xFFFF;

uint16_t CountOneMore(uint16_t counter) {
    return counter == cCounterLimit ? counter : static_cast<uint16_t>(counter + 1);
}

// What set-state and clear-state both do besides the code.
void StampStateChange(NotationActionState& block, Instant now) {
    block.stopLine = 0;
    block.lastStateChange = now;
    block.distributionStart = Instant();
}

// Outcomes that a clear does not take back.
bool KeptByClear(uint8_t code) {
    switch (static_cast<ActionStateCode>(code)) {
    case ActionStateCode::DownloadJobFailed:
    case ActionStateCode::DownloadConfigurationFailed:
    case ActionStateCode::BadlyFormed:
    case ActionStateCode::GroupAborted:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsStateSet(const NotationActionState& block) { return (block.flagWord & ActionStateFlags::cStateSet) != 0; }

void SetState(NotationActionState& block, ActionStateCode code, Instant now) {
    block.flagWord |= ActionStateFlags::cStateSet;
    block.stateCode = StoredCode(code);
    StampStateChange(block, now);
}

void ClearState(NotationActionState& block, Instant now) {
    if (IsStateSet(block) && !KeptByClear(block.stateCode)) {
        block.flagWord &= static_cast<uint16_t>(~ActionStateFlags::cStateSet);
        block.stateCode = StoredCode(ActionStateCode::NoState);
    }
    StampStateChange(block, now);
}

void StartRun(NotationActionState& block, Instant now) {
    block.flagWord =
        static_cast<uint16_t>((block.flagWord & ~ActionStateFlags::cStateSet) | ActionStateFlags::cHandled);
    block.stateCode = StoredCode(ActionStateCode::NoState);
    if (block.runCount == 0) block.tryCount = CountOneMore(block.tryCount);
    block.stopLine = cRunStopLine;
    block.currentLine = 0;
    block.runCount = CountOneMore(block.runCount);
    block.tryStart = now;
}

uint8_t InspectorStateCode(MessageFlags itemFlags, const NotationActionState& block, bool canDisplayOffers) {
    constexpr MessageFlags cRelevantOffer = Notation::cRelevant | Notation::cOffer;
    const bool offerNotTaken = (itemFlags & cRelevantOffer) == cRelevantOffer && IsStateSet(block) &&
                               block.stateCode == StoredCode(ActionStateCode::NoState) &&
                               (block.flagWord & ActionStateFlags::cOfferAccepted) == 0;
    if (!offerNotTaken) return block.stateCode;
    return StoredCode(canDisplayOffers ? ActionStateCode::OfferAvailable : ActionStateCode::OfferNotDisplayable);
}

}  // namespace ActionStateBlock
