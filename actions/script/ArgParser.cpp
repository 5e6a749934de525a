#include "actions/script/ArgParser.h"

const char* ArgParser::GetFirstArg(char* text, bool keepQuotes) {
    m_next = text;
    return GetNextArg(keepQuotes);
}

const char* ArgParser::GetNextArg(bool keepQuotes) {
    char* p = m_next;
    if (!p) return nullptr;
    while (IsWhiteSpace(*p)) ++p;
    if (*p == '\0') {
        m_next = nullptr;
        return nullptr;
    }
    // Removed quotes are squeezed out by writing the token over itself as it
    // is scanned: one pass, whatever the number of quotes.
    char* token = p;
    char* out = p;
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            if (keepQuotes) *out++ = c;
            continue;
        }
        if (!quoted && IsWhiteSpace(c)) break;
        *out++ = c;
    }
    if (*p != '\0') ++p;
    *out = '\0';
    while (IsWhiteSpace(*p)) ++p;
    m_next = *p != '\0' ? p : nullptr;
    return token;
}
