// OriginKestleID: the id of the content item whose action is being evaluated
// or run, for the inspectors, which read it while an action's relevance is
// evaluated (0 when no action is). Whoever sets it for an evaluation saves
// the previous value and puts it back afterwards, also when the evaluation
// throws. Process-wide; main thread only, unlocked (one action is evaluated
// at a time, on the main thread).
#pragma once

#include <cstdint>

class OriginKestleID {
public:
    OriginKestleID() = delete;

    static uint64_t m_originKestleID;
};
