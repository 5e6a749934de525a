#include "transport/http/messages/ReplaceRequestHeaderHandler.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// The value of the line that begins with name (at the block's start or after
// a CR or LF); false when no line does.
bool FindLineValue(const char* block, const char* name, Stringy& value) {
    size_t nameLength = std::strlen(name);
    for (const char* at = block; (at = std::strstr(at, name)) != nullptr; ++at) {
        if (at != block && !IsBreak(at[-1])) continue;
        const char* start = at + nameLength;
        while (IsBlank(*start)) ++start;
        const char* end = start;
        while (*end && !IsBreak(*end)) ++end;
        value = Stringy(start, static_cast<uint32_t>(end - start));
        return true;
    }
    return false;
}

}  // namespace

ReplaceRequestHeaderHandler::ReplaceRequestHeaderHandler(const char* captureName, const char* requestLines)
    : HeaderHandler("Tavrel GetPostHTTP"), m_captureName(captureName), m_requestLines(requestLines) {}

void ReplaceRequestHeaderHandler::ProcessResponseHeader(const char* block) {
    HeaderHandler::ProcessResponseHeader(block);
    if (!block) return;
    FindLineValue(block, m_captureName.CString(), m_capturedValue);
    FindLineValue(block, "date:", m_date);
}

void ReplaceRequestHeaderHandler::ProcessRequestHeader(Stringy& request) {
    if (m_requestLines.IsEmpty()) {
        request += "User-Agent: Tavrel GetPostHTTP\r\n";
        return;
    }
    request += m_requestLines;
}
