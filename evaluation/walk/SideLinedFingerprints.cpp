#include "evaluation/walk/SideLinedFingerprints.h"

#include "evaluation/loading/RawInspectorEvaluator.h"

void AddInspectorFingerPrint(SideLinedState& state, const InspectionFingerprint& fingerprint) {
    if (state.count >= SideLinedState::cCapacity) throw SideLinedStateTooManyFingerprints();
    state.fingerprints[state.count++] = fingerprint;
}

const InspectionFingerprint& GetInspectionFingerprint(const SideLinedState& state, uint32_t index) {
    if (index >= state.count) throw SideLinedStateBadIndex();
    return state.fingerprints[index];
}

bool SeemsUnchanged(const SideLinedState& state, InspectorContext* context) {
    if (state.count == 0) return false;
    for (uint32_t i = 0; i < state.count; ++i) {
        InspectionFingerprint fingerprint = state.fingerprints[i];
        if (!RawInspectorEvaluator::Fingerprint_Seems_Unchanged(&fingerprint, context)) return false;
    }
    return true;
}
