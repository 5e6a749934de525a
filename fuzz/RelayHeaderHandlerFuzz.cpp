// The command poll's reading of arbitrary header blocks (the captures of
// named headers and the server date, and the site-version lines): every
// captured value is a run of the block's own bytes that holds no CR or LF
// and does not start with a blank; every gather command names a version of
// at least 1 and a site text found in the block; the flag of a multi-version
// command was seen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/relay/CommandPollHeaderHandler.h"

namespace {

void CheckCaptured(const std::string& block, const Stringy& value) {
    const std::string text(value.CString() ? value.CString() : "", value.GetLength());
    if (text.find_first_of("\r\n") != std::string::npos) std::abort();
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) std::abort();
    if (!text.empty() && block.find(text) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string block(reinterpret_cast<const char*>(data), size);
    std::vector<GatherCommand> commands;
    CommandPollHeaderHandler handler("Tavrel ZIVClient",
                                     {"x-tavrel-itclient-computerid:", "x-tavrel-server:", "", nullptr, "a:", ":"},
                                     commands);
    handler.ProcessResponseHeader(block.c_str());
    for (size_t i = 0; i < ITClientHeaderHandler::cCaptureSlots; ++i) CheckCaptured(block, handler.Captured(i));
    CheckCaptured(block, handler.Date());
    bool multi = false;
    for (const GatherCommand& command : commands) {
        if (command.version == 0) std::abort();
        const std::string site(command.siteUrl.CString() ? command.siteUrl.CString() : "", command.siteUrl.GetLength());
        if (site.find_first_of("\r\n") != std::string::npos) std::abort();
        if (block.find(site) == std::string::npos) std::abort();
        multi = multi || command.multiVersion;
    }
    if (multi && !handler.HaSiteVersionSeen()) std::abort();
    return 0;
}
