#include "actions/script/ArgParser.h"

#include <array>

namespace {

// Bytes that neither end a token nor open or close quotes: all but NUL,
// the quote and white space.
constexpr std::array<bool, 256> MakeOrdinaryTable() {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = b != 0 && b != '"' && !ArgParser::IsWhiteSpace(static_cast<char>(b));
    return table;
}

constexpr std::array<bool, 256> cOrdinary = MakeOrdinaryTable();

bool IsOrdinary(char c) { return cOrdinary[static_cast<unsigned char>(c)]; }

}  // namespace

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
    for (;; ++p) {
        const char c = *p;
        if (IsOrdinary(c)) {
            *out++ = c;
            continue;
        }
        if (c == '\0') break;
        if (c == '"') {
            quoted = !quoted;
            if (keepQuotes) *out++ = c;
            continue;
        }
        if (!quoted) break;
        *out++ = c;
    }
    if (*p != '\0') ++p;
    *out = '\0';
    while (IsWhiteSpace(*p)) ++p;
    m_next = *p != '\0' ? p : nullptr;
    return token;
}
