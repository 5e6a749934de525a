// SideLinedFingerprints: the operations of a content file's SideLinedState
// (up to three guard fingerprints): adding one, reading one, and asking the
// engine whether all of them still seem unchanged. Free functions over the
// plain state; main thread only.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"
#include "evaluation/content/SideLinedState.h"
#include "foundation/errors/DebuggableException.h"

// A fourth fingerprint was added.
ZIV_EXCEPTION_CLASS(SideLinedStateTooManyFingerprints, DebuggableException);
// A fingerprint was read at or past the count.
ZIV_EXCEPTION_CLASS(SideLinedStateBadIndex, DebuggableException);

// Appends; throws SideLinedStateTooManyFingerprints with three held.
void AddInspectorFingerPrint(SideLinedState& state, const InspectionFingerprint& fingerprint);
// Throws SideLinedStateBadIndex for index >= count.
const InspectionFingerprint& GetInspectionFingerprint(const SideLinedState& state, uint32_t index);
// False without fingerprints; otherwise true only when the engine's
// Fingerprint_Seems_Unchanged holds for each in order (the first false ends
// the questions). The engine's exceptions pass.
bool SeemsUnchanged(const SideLinedState& state, InspectorContext* context);
