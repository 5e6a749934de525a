#include "transport/http/messages/HeaderLines.h"

#include <cstdint>
#include <cstring>

const char* FindHeaderAtLineStart(const char* block, const char* name) {
    if (!block || !name || !*name) return nullptr;
    for (const char* at = std::strstr(block, name); at; at = std::strstr(at + 1, name)) {
        if (at == block || at[-1] == '\r' || at[-1] == '\n') return at;
    }
    return nullptr;
}

const char* HeaderValueAtLineStart(const char* block, const char* name) {
    const char* found = FindHeaderAtLineStart(block, name);
    if (!found) return nullptr;
    const char* value = found + std::strlen(name);
    while (*value == ' ' || *value == '\t') ++value;
    return value;
}

Stringy TextUpToLineEnd(const char* value) {
    const char* end = value;
    while (*end && *end != '\r' && *end != '\n') ++end;
    return Stringy(value, static_cast<uint32_t>(end - value));
}
