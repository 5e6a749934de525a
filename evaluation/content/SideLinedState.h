// SideLinedState: up to three guard fingerprints of a content file whose
// guards all seemed unchanged at its last walk, and how many are held; the
// background walk fills and tests it, the content file keeps it. A plain
// value; main thread only.
#pragma once

#include <cstdint>

#include "engine/EngineInterface.h"

struct SideLinedState {
    static constexpr uint32_t cCapacity = 3;

    InspectionFingerprint fingerprints[cCapacity] = {};
    uint32_t count = 0;

    void Clear() { count = 0; }
};
