// GuardResult: the outcome of one guard, copied by value: its truth value,
// whether it was carried over from an earlier evaluation, the engine's
// fingerprint of the evaluation that produced it, and whether any
// evaluation produced it at all. Two results with equal fingerprints have
// equal truth values. Plain value; any thread.
#pragma once

#include "engine/EngineInterface.h"

struct GuardResult {
    // The guard's truth value.
    bool relevant = false;
    // Carried over because the engine said its inputs seem unchanged;
    // cleared by every fresh evaluation.
    bool reused = false;
    InspectionFingerprint fingerprint = cUnevaluatedFingerprint;
    // False while the result is still the reset value: the guard was
    // disabled (text the engine refused) or its evaluation failed. A caller
    // that deletes data on false keeps it when the guard was not evaluated.
    bool evaluated = false;

    bool Relevant() const { return relevant; }
    bool Reused() const { return reused; }
    bool Evaluated() const { return evaluated; }
    const InspectionFingerprint& Fingerprint() const { return fingerprint; }
};
