#include "transport/http/messages/PostHeaderHandler.h"

#include "transport/http/messages/HeaderLines.h"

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
        if (const char* value = HeaderValueAtLineStart(block, name)) m_captured[i] = TextUpToLineEnd(value);
    }
}
