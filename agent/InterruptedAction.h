// The action that was running when the agent last stopped: at start-up its
// notation's action-state block is put back to "not running" (the try ended
// at its current line, the state changed now, no distribution window), and
// the remembered id is cleared in every case. Main thread, after the sites
// and the content index are loaded.
#pragma once

#include "foundation/time/Instant.h"

struct NotationActionState;

// The block change itself: bit 0 of the flag word cleared, the state code 0,
// the current line copied to the stop line, the last state change at now and
// the distribution start 0; the other fields stay.
void ResetInterruptedActionState(NotationActionState& state, const Instant& now);

// Finds the first leaf or group leader of an action site (master or
// operator) whose id is the global option LastActiveActionId, resets its
// block (a failure there is dropped: the action then resumes as it was) and
// stores 0 as the active action id.
void SettleInterruptedAction();
