// GatherCost: the cost by which gathering chooses between fetching files one
// by one and fetching an archive: every file to fetch counts 2 and every
// 5120 bytes count 1, in unsigned 32-bit arithmetic. Pure functions.
#pragma once

#include <cstdint>

struct GatherCost {
    static constexpr uint32_t cBytesPerCostUnit = 5120;
    static constexpr uint32_t cCostPerFile = 2;

    // bytes / 5120 + 2 * files; saturates at 0xFFFFFFFF instead of wrapping.
    static uint32_t SyncCost(uint32_t files, uint32_t bytes);
    // The full archive (one file of fullSize bytes) is fetched only when its
    // cost is strictly below the cost of the files still missing.
    static bool FullArchiveIsCheaper(uint32_t fullSize, uint32_t byFileCost) {
        return SyncCost(1, fullSize) < byFileCost;
    }
};
