// The service loop's command step: one command per cycle from the first of
// its three sources that has one (the action-command slot, the commands the
// UDP listener queued through run control, the polled commands), and the
// dispatch of that command to the gather, evaluation and report managers
// with the client log's line for each outcome. Main thread only.
#pragma once

#include "runtime/control/ControlCommand.h"

class AuthenticationHandler;

// The cycle's command: the action-command slot's (which is then empty),
// else run control's pending UDP command, else the next polled command;
// command 0 when none has one.
ControlCommand TakeNextCommand();

// Carries out the command and logs its outcome. A GatherAction, GatherHash
// or ForceRefresh (any form) that gathers or restarts evaluation is
// remembered in lastCommand (as the single-version command with no
// arguments) for the end of the evaluation pass; Register, ResendReport and a
// GatherHash that gathers nothing clear it; a command ignored while
// registering or for a current action site leaves it as it is. Commands the
// agent does not act on (0, 1, 3, 5, 6, 8, 10, 11, 15, above 16) do nothing.
// Passes on what the gather manager throws.
void DispatchCommand(const ControlCommand& command, AuthenticationHandler& auth, ControlCommand& lastCommand);
