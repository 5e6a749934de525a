// The gather directory reply headers on arbitrary bytes (as the transport
// hands them over: one NUL-terminated, lower-cased block): the reading must
// stay inside the block, must find a header only at a line start, and every
// text field must be a piece of the block that holds no line break.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sites/gathering/DirectoryHeaderHandler.h"
#include "sites/gathering/ResolveReplyURL.h"
#include "transport/http/messages/HeaderLines.h"

namespace {

void CheckText(const Stringy& field, const std::string& block) {
    if (field.IsEmpty()) return;
    std::string text(field.CString(), field.GetLength());
    if (text.find_first_of("\r\n") != std::string::npos) std::abort();
    if (block.find(text) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string block(reinterpret_cast<const char*>(data), size);
    block = block.substr(0, block.find('\0'));
    DirectoryHeaderHandler handler("fuzz");
    handler.ProcessResponseHeader(block.c_str());
    for (const Stringy* field : {&handler.m_serverDate, &handler.m_httpLocalAddress, &handler.m_diffSiteURL,
                                 &handler.m_fullSiteURL, &handler.m_directoryListURL, &handler.m_allDiffsURL,
                                 &handler.m_singleFullSiteURL}) {
        CheckText(*field, block);
    }
    const char* found = FindHeaderAtLineStart(block.c_str(), "x-zivgather-fullsite-url:");
    if (found && found != block.c_str() && found[-1] != '\r' && found[-1] != '\n') std::abort();
    if (!handler.m_fullSiteURL.IsEmpty() && !found) std::abort();
    // A reply URL always resolves to something, the header's own text at worst.
    URL request(ConstData("http://relay.example:52311/cgi-bin/quellport/ZIVGatherMirror.exe?url=x"));
    ResolveReplyURL(request, handler.m_fullSiteURL.AsConstData());
    ResolveReplyURL(request, handler.m_diffSiteURL.AsConstData());
    return 0;
}
