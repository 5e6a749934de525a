#include "actions/lifecycle/ActionLogLine.h"

#include "runtime/logs/Log.h"

void WriteActionLogLine(uint64_t actionId, const std::string& text) {
    const std::string line = "ActionLogMessage: (action " + std::to_string(actionId) + " ) " + text;
    Log::MakeEntry(line.c_str());
}
