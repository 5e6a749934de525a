// ActionStateFlags: the bits of the 16-bit flag word that opens an item's
// action-state block (NotationActionState::flagWord). Plain constants.
#pragma once

#include <cstdint>

namespace ActionStateFlags {

// The block's state code (ActionStateCode) is set.
constexpr uint16_t cStateSet = 0x0001;
// The script command "action requires restart" ran and the restart has not
// happened yet.
constexpr uint16_t cRequiresRestart = 0x0002;
constexpr uint16_t cMayRequireRestart = 0x0004;
// The item's kind, recorded once for reports; none set: not classified yet.
constexpr uint16_t cKindAnalysis = 0x0008;
constexpr uint16_t cKindAction = 0x0010;
constexpr uint16_t cKindOther = 0x0020;
constexpr uint16_t cKindNewStyleAnalysis = 0x0040;
constexpr uint16_t cKindAnalysisTemplate = 0x0080;
constexpr uint16_t cKindMask = 0x00F8;
constexpr uint16_t cOfferAccepted = 0x0100;
// The user said the action may run.
constexpr uint16_t cUserAllowedRun = 0x0200;
// Set when the user answered and when a run starts.
constexpr uint16_t cHandled = 0x0400;
// The item's applicability for this relevance period is settled: its
// retries are used up, or it ran and stayed relevant. The scan drops the
// item's entry while it is set; the relevance reset of a new period clears
// it.
constexpr uint16_t cApplicabilityDetermined = 0x0800;
// A restart or shutdown is pending for this item; cPendingIsRestart tells
// which (clear: a shutdown).
constexpr uint16_t cRestartPending = 0x1000;
constexpr uint16_t cPendingIsRestart = 0x2000;

static_assert((cKindAnalysis | cKindAction | cKindOther | cKindNewStyleAnalysis | cKindAnalysisTemplate) == cKindMask,
              "the five kind bits make up the kind mask");

}  // namespace ActionStateFlags
