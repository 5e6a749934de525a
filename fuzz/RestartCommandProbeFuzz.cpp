// The restart command probe on arbitrary lines: it never throws, finds only
// the restart and shutdown commands with a delay within its limit, leaves
// its result alone when it finds nothing, and reads nothing past the
// line's first CR or LF.
#include <cstdint>
#include <cstdlib>

#include "actions/lifecycle/RestartCommandProbe.h"
#include "foundation/bytes/ConstData.h"

namespace {

bool Same(const RestartCommand& a, const RestartCommand& b) {
    return a.kind == b.kind && a.seconds == b.seconds && a.hasSeconds == b.hasSeconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const ConstData line(data, static_cast<uint32_t>(size));
    RestartCommand command;
    command.seconds = 12345;
    const bool found = ProbeRestartCommand(line, command);
    if (!found) {
        if (command.kind != ActionShellParser::NoCommand || command.seconds != 12345 || command.hasSeconds)
            std::abort();
    } else {
        if (command.kind != ActionShellParser::Restart && command.kind != ActionShellParser::Shutdown) std::abort();
        if (command.seconds > cMaxRestartSeconds) std::abort();
        if (!command.hasSeconds && command.seconds != 0) std::abort();
    }
    // Only the first line counts.
    uint32_t end = 0;
    while (end < line.Length() && line.Start()[end] != '\r' && line.Start()[end] != '\n') ++end;
    RestartCommand first;
    first.seconds = 12345;
    if (ProbeRestartCommand(ConstData(data, end), first) != found || !Same(first, command)) std::abort();
    return 0;
}
