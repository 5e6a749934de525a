// The action-command slot: one client command that an action asked for
// (notify client: a ForceRefresh of the action site), which the service loop
// dispatches next, as if a relay had sent it. Holds at most one command; a
// later one replaces an undispatched one. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/control/ControlCommand.h"

// Stores the command with its two arguments in the slot.
void SetActionCommand(ClientCommandID command, uint32_t argument1, uint32_t argument2);
// The command in the slot, which is then empty; false (command untouched)
// when the slot is empty.
bool TakeActionCommand(ControlCommand& command);
