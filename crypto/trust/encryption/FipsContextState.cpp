/*
 * Keeps one process-wide record of the FIPS decision and the report-encryption state, written by
 * two setters and read through one getter. The getter hands out pointers into the stored strings,
 * so a later setter call or a reset can end their validity.
 */
#include "crypto/trust/encryption/FipsContextState.h"

#include <string>

#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/lifetime/ProcessWide.h"

namespace {

struct FipsState {
    bool fipsDecided = false;
    std::string fipsText;
    bool reportContextKnown = false;
    bool reportsEncrypted = false;
    bool reportEncryptionWanted = false;
    std::string reportText;
};

FipsState& State() {
    static ProcessWide<FipsState> state;
    return *state;
}

}  // namespace

void SetEvalFipsContext(bool fips, const char* text) {
    FipsState& state = State();
    state.fipsDecided = fips;
    // A std::string must not be assigned from a null pointer, so null is stored as empty text.
    state.fipsText = text ? text : "";
}

void SetEncryptReportContext(bool encrypted, bool wanted, const char* text) {
    FipsState& state = State();
    state.reportContextKnown = true;
    state.reportsEncrypted = encrypted;
    state.reportEncryptionWanted = wanted;
    state.reportText = text ? text : "";
}

void GetEvalFipsData(InspectorFipsData& data) {
    const FipsState& state = State();
    // Asked afresh on each call, so it can differ from fipsDecided, which is the mode last
    // recorded.
    data.fipsModeInForce = CurrentFIPSMode() ? 1 : 0;
    data.fipsDecided = state.fipsDecided ? 1 : 0;
    data.fipsText = state.fipsText.c_str();
    data.reportContextKnown = state.reportContextKnown ? 1 : 0;
    // The remaining report fields keep whatever the caller put there, so reportContextKnown must
    // be read before them.
    if (!state.reportContextKnown) return;
    data.reportsEncrypted = state.reportsEncrypted ? 1 : 0;
    data.reportEncryptionWanted = state.reportEncryptionWanted ? 1 : 0;
    data.reportText = state.reportText.c_str();
}

void ResetEvalFipsContextForTesting() { State() = FipsState(); }
