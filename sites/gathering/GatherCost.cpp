/*
 * Weighs files and bytes in 64 bits, so 0x80000000 files give 0xFFFFFFFF, not 0.
 */
#include "sites/gathering/GatherCost.h"

uint32_t GatherCost::SyncCost(uint32_t files, uint32_t bytes) {
    uint64_t cost = bytes / cBytesPerCostUnit + static_cast<uint64_t>(cCostPerFile) * files;
    return cost > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(cost);
}
