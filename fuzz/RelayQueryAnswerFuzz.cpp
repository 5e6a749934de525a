// The relay queries' answer reading over arbitrary header blocks: the
// version, computer id and descendant headers are captured as runs of the
// block's own bytes without CR or LF, the version answer sets control only
// with downloads and only for a true result, a computer id of digits reads
// back as its decimal text, and only "false" (any case) clears a descendant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "agent/relay/ITClientHeaderHandler.h"
#include "agent/relay/RelayQueries.h"
#include "sites/GatherManager.h"
#include "sites/masthead/ConstDataToUint32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string block(reinterpret_cast<const char*>(data), size);
    ITClientHeaderHandler handler(GatherManager::cAgentName,
                                  {"x-tavrel-itclient-status:", "x-kestle-site-gather-url:",
                                   "x-tavrel-itclient-getcomputerid-result:", "x-tavrel-itclient-isdescendant-result:"});
    handler.ProcessResponseHeader(block.c_str());

    bool downloads = false;
    bool control = false;
    const char* logText = nullptr;
    const bool relay = ReadRelayInfoAnswer(handler.Captured(0), handler.Captured(1),
                                           ConstData("http://relay.example:52311/sites/actionsite"), downloads,
                                           control, logText);
    if (!logText) std::abort();
    if (relay != downloads || (control && !downloads)) std::abort();
    if (relay && handler.Captured(0).IsEmpty()) std::abort();

    const Stringy& id = handler.Captured(2);
    const uint32_t value = ConstDataToUint32(id.AsConstData());
    const std::string digits(id.CString(), id.GetLength());
    if (!digits.empty() && digits.size() < 10 && digits.find_first_not_of("0123456789") == std::string::npos &&
        value != std::stoul(digits))
        std::abort();

    const Stringy& descendant = handler.Captured(3);
    const bool no = descendant.GetLength() == 5 && descendant.EqualIgnoringCase(Stringy("false"));
    if (ReadDescendantAnswer(descendant) == no) std::abort();
    return 0;
}
