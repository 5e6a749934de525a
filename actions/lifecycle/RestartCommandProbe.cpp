#include "actions/lifecycle/RestartCommandProbe.h"

#include "actions/script/ActionSyntaxError.h"

bool ProbeRestartCommand(ConstData line, RestartCommand& command) {
    // One line only: the parser would skip line ends before a keyword and
    // read a command from the next line.
    uint32_t end = 0;
    while (end < line.Length() && line.Start()[end] != '\r' && line.Start()[end] != '\n') ++end;
    ActionShellParser parser;
    ConstData cursor = line.Sub(0, end);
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
        found.seconds = RestartDelaySeconds(delay);
        found.hasSeconds = true;
    }
    command = found;
    return true;
}
