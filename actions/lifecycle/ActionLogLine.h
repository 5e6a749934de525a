// The action log line: "ActionLogMessage: (action <id> ) <text>" in the
// client log, the line every step of an action's life writes. Main thread
// (the client log is written from there); never throws beyond allocation.
#pragma once

#include <cstdint>
#include <string>

void WriteActionLogLine(uint64_t actionId, const std::string& text);
