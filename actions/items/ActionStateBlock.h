// ActionStateBlock: the operations on an item's action-state block
// (NotationActionState, record bytes 48-103 of its notation) that the action
// manager, taking an action and the running action share. Each works on the
// block it is given, so the caller holds the notation for writing
// (NotationReference::Set) around the call; "now" is the caller's clock.
// Nothing here throws. Main thread only, as the notations are.
#pragma once

#include <cstdint>

#include "actions/items/ActionStateCode.h"
#include "foundation/time/Instant.h"
#include "sites/Notation.h"

namespace ActionStateBlock {

// Stop line of a run that is under way (no try has stopped yet).
constexpr uint16_t cRunStopLine = 0xFFFF;

bool IsStateSet(const NotationActionState& block);

// Records code: flag cStateSet and the code byte set, the stop line 0, the
// last state change now and the distribution window closed (0).
void SetState(NotationActionState& block, ActionStateCode code, Instant now);

// Takes back a set code, except the outcomes that stay until the item
// changes (DownloadJobFailed, DownloadConfigurationFailed, BadlyFormed,
// GroupAborted): flag cStateSet clear and the code 0. In every case the stop
// line becomes 0, the last state change now and the distribution window
// closed. A block whose flag is clear keeps its code byte (meaningless
// without the flag).
void ClearState(NotationActionState& block, Instant now);

// A run of the action begins: no code (flag clear, code 0), flag cHandled
// set; a first run (run counter 0) counts one more try; the run counter
// counts one more; the current script line 0, the stop line cRunStopLine and
// the try start now. Both counters stop at 0xFFFF instead of wrapping, so a
// try or retry limit once reached stays reached.
void StartRun(NotationActionState& block, Instant now);

// The code the inspectors see for the item: a relevant offer (itemFlags has
// Notation::cRelevant and Notation::cOffer) with flag cStateSet, code 0 and
// no accepted offer (cOfferAccepted clear) shows OfferAvailable while offers
// can be displayed, else OfferNotDisplayable; every other item its stored
// code byte.
uint8_t InspectorStateCode(MessageFlags itemFlags, const NotationActionState& block, bool canDisplayOffers);

}  // namespace ActionStateBlock
