#include "actions/lifecycle/RestartCommandProbe.h"

#include <cstdlib>

#include "actions/script/ActionSyntaxError.h"

bool ProbeRestartCommand(ConstData line, RestartCommand& command) {
    ActionShellParser parser;
    ConstData cursor = line;
    try {
        if (!parser.GetCommand(cursor)) return false;
    } catch (const ActionSyntaxError&) {
        // No keyword begins the line: it asks for no restart.
        return false;
    }
    const ActionShellParser::CommandType kind = parser.GetCommandType();
    if (kind != ActionShellParser::Restart && kind != ActionShellParser::Shutdown) return false;
    RestartCommand found;
    found.kind = kind;
    if (const char* delay = parser.FirstArgumentToken(false)) {
        // strtoul's overflow value is capped like any other large number.
        const unsigned long seconds = std::strtoul(delay, nullptr, 10);
        found.seconds = seconds > cMaxRestartSeconds ? cMaxRestartSeconds : static_cast<uint32_t>(seconds);
        found.hasSeconds = true;
    }
    command = found;
    return true;
}
