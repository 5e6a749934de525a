// The resumable download's reading of a response header on arbitrary bytes:
// the header lookups and the Content-Range check must never read past the
// text, and an accepted range must run to the end of the file from the
// offset that was asked for, with a known Content-Length its own length; the
// header-line helpers must stay inside the block.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/errors/DebuggableException.h"
#include "transport/http/downloads/HttpHandlerBase.h"
#include "transport/http/downloads/HttpRestartableHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9) return 0;
    const uint64_t offset = (static_cast<uint64_t>(data[0]) << 32) | (static_cast<uint64_t>(data[1]) << 24) |
                            (static_cast<uint64_t>(data[2]) << 16) | (static_cast<uint64_t>(data[3]) << 8) | data[4];
    const uint32_t status = 195 + data[5] % 110;
    const bool lengthKnown = data[6] & 1;
    // No expected size, a readable one or an unreadable one.
    const std::string sizeText = data[8] & 2 ? "" : std::to_string(offset + data[7]) + (data[8] & 1 ? "" : "x");
    const std::string block(reinterpret_cast<const char*>(data) + 9, size - 9);
    const std::string text(block.c_str());  // the handler gets a NUL-terminated text

    uint64_t bytesReceived = offset;
    try {
        const uint64_t total = HttpRestartableHandler::CheckResponse(status, text.c_str(), sizeText.c_str(),
                                                                     lengthKnown, data[7], bytesReceived);
        if (status < 200 || status > 299) std::abort();
        if (bytesReceived != 0 && bytesReceived != offset) std::abort();
        if (bytesReceived == offset && offset != 0 && total <= offset) std::abort();
        // An accepted range starts at the offset asked for, and a known
        // length is the range's own.
        const Stringy range = HttpRestartableHandler::HeaderValue(text.c_str(), "content-range:");
        uint64_t first = 0, last = 0, rangeTotal = 0;
        if (!range.IsEmpty()) {
            if (!HttpRestartableHandler::ParseContentRange(range, first, last, rangeTotal)) std::abort();
            if (first != offset || first > last || rangeTotal != total) std::abort();
            if (lengthKnown && data[7] != last - first + 1) std::abort();
        }
    } catch (const DebuggableException&) {
    }

    uint64_t first = 0, last = 0, total = 0;
    if (HttpRestartableHandler::ParseContentRange(text.c_str(), first, last, total) && total != last + 1) std::abort();

    const ConstData whole(block.data(), static_cast<uint32_t>(block.size()));
    const std::string nameText = text.substr(0, text.size() % 17);
    const ConstData name(nameText);
    const ConstData line = HttpHandlerBase::ExtractHeaderLine(whole, name);
    if (line.Length() && (line.Start() < whole.Start() || line.End() > whole.End())) std::abort();
    const ConstData value = HttpHandlerBase::ExtractHeaderValue(whole, name);
    if (value.Length() && (value.Start() < whole.Start() || value.End() > whole.End())) std::abort();
    return 0;
}
