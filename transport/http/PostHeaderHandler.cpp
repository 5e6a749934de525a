#include "transport/http/PostHeaderHandler.h"

#include <cstring>

namespace {

// The first occurrence of name at the block's start or right after a CR or
// LF, or null.
const char* HeaderAtLineStart(const char* block, const char* name) {
    for (const char* at = std::strstr(block, name); at; at = std::strstr(at + 1, name)) {
        if (at == block || at[-1] == '\r' || at[-1] == '\n') return at;
    }
    return nullptr;
}

}  // namespace

PostHeaderHandler::PostHeaderHandler(const char* agent, const CaptureNames& names, const char* contentType)
    : HeaderHandler(agent), m_names(names), m_contentType(contentType ? contentType : "") {}

void PostHeaderHandler::ProcessRequestHeader(Stringy& request) {
    HeaderHandler::ProcessRequestHeader(request);
    request += "x-tavrel-itclient: 1\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
    if (!m_contentType.IsEmpty()) {
        request += "content-type:";
        request += m_contentType;
        request += "\r\n";
    }
}

void PostHeaderHandler::ProcessResponseHeader(const char* block) {
    if (!block) return;
    HeaderHandler::ProcessResponseHeader(block);
    for (size_t i = 0; i < cCaptureSlots; ++i) {
        const char* name = m_names[i];
        if (!name || !*name) continue;
        const char* found = HeaderAtLineStart(block, name);
        if (!found) continue;
        const char* value = found + std::strlen(name);
        while (*value == ' ' || *value == '\t') ++value;
        const char* end = value;
        while (*end && *end != '\r' && *end != '\n') ++end;
        m_captured[i] = Stringy(value, static_cast<uint32_t>(end - value));
    }
}
