#include "transport/http/downloads/HttpHandlerBase.h"

#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The trimmed name with its colon.
std::string HeaderName(ConstData name) {
    const char* start = name.Chars();
    const char* end = start + name.Length();
    while (start < end && IsBlank(*start)) ++start;
    while (end > start && IsBlank(end[-1])) --end;
    std::string text(start, end);
    if (text.empty() || text.back() != ':') text += ':';
    return text;
}

}  // namespace

ConstData HttpHandlerBase::ExtractHeaderLine(ConstData block, ConstData name) {
    const std::string wanted = HeaderName(name);
    const char* text = block.Chars();
    const size_t length = block.Length();
    for (size_t at = 1; at + wanted.size() <= length; ++at) {
        if (text[at - 1] != '\n' && text[at - 1] != '\r') continue;
        size_t i = 0;
        while (i < wanted.size() && Lower(text[at + i]) == Lower(wanted[i])) ++i;
        if (i < wanted.size()) continue;
        size_t end = at;
        for (;;) {
            while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
            if (end >= length) break;
            size_t next = end + 1;
            if (text[end] == '\r' && next < length && text[next] == '\n') ++next;
            if (next < length && (text[next] == ' ' || text[next] == '\t')) {
                end = next;
                continue;
            }
            break;
        }
        return ConstData(text + at, static_cast<uint32_t>(end - at));
    }
    return ConstData();
}

ConstData HttpHandlerBase::ExtractHeaderValue(ConstData block, ConstData name) {
    ConstData line = ExtractHeaderLine(block, name);
    const size_t nameLength = HeaderName(name).size();
    if (line.Length() <= nameLength) return ConstData();
    return line.From(static_cast<uint32_t>(nameLength));
}
