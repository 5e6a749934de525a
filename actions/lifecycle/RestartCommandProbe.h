// RestartCommandProbe: reads one action-script line the way the script
// parser does and tells whether it is a "restart" or "shutdown" command,
// with its optional delay in seconds. Taking an action asks it about the
// "post-action-shutdown" value of the action (or of a completed group), so
// that the request to the user and the running action carry the restart
// the action's author asked for. Plain function; any thread (nothing
// shared).
#pragma once

#include <cstdint>

#include "actions/script/ActionShellParser.h"
#include "actions/script/RestartDelaySeconds.h"
#include "foundation/bytes/ConstData.h"

// The restart or shutdown a line asks for.
struct RestartCommand {
    // ActionShellParser::Restart (31) or ActionShellParser::Shutdown (32).
    ActionShellParser::CommandType kind = ActionShellParser::NoCommand;
    // The first argument as a decimal number, at most cMaxRestartSeconds (a
    // text that is no number reads as 0, as the script command reads it);
    // 0 without an argument.
    uint32_t seconds = 0;
    // The line had a first argument.
    bool hasSeconds = false;
};

// True, with command filled in, when line (up to its first CR or LF) is the
// command "restart" or "shutdown" (keyword case ignored, as in scripts);
// false, command untouched, for every other line, an empty one and one
// that no keyword begins. Never throws beyond allocation.
bool ProbeRestartCommand(ConstData line, RestartCommand& command);
