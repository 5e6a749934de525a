// CpuBudget: the pacing object handed to long, CPU-bound refreshes (the
// process-table scan and the like). The base class never pauses; the agent's
// ClientCpuBudget sleeps in Balance to keep the main thread's agreed share of
// the processor. Owned by its creator; used on the thread that runs the work.
#pragma once

#include <cstdint>

class CpuBudget {
public:
    virtual ~CpuBudget() = default;
    // The pacing point, called between units of work. alreadySleptMs is the
    // time in milliseconds the caller has slept since its last call, which
    // counts against any pause due. The base class returns at once.
    virtual void Balance(int64_t alreadySleptMs) { (void)alreadySleptMs; }
};
