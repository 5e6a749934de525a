// The report post's reply reading over arbitrary header blocks: every kept
// value is a run of the block's own bytes that holds no CR or LF and does
// not start with a blank or a tab.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transport/http/messages/PostHeaderHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string block(reinterpret_cast<const char*>(data), size);
    PostHeaderHandler handler("Tavrel ZIVClient",
                              {"x-tavrel-itclient-status:", "content-length:", "", nullptr, "a:", ":"},
                              "application/x-tavrel-itclient-report");
    handler.ProcessResponseHeader(block.c_str());
    for (size_t i = 0; i < PostHeaderHandler::cCaptureSlots; ++i) {
        const Stringy& value = handler.Captured(i);
        const std::string text(value.CString(), value.GetLength());
        if (text.find_first_of("\r\n") != std::string::npos) std::abort();
        if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) std::abort();
        if (!text.empty() && block.find(text) == std::string::npos) std::abort();
    }
    return 0;
}
