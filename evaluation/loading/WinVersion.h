// WinVersion: a program version of up to four unsigned 16-bit parts, with the
// count of parts that were given (1 to 4; parts not given are 0). Written as
// "a.b.c.d"; comparisons look only at the parts both versions give, so 7.1
// equals 7.1.8.13. A plain value; any thread.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

class WinVersion {
public:
    static constexpr uint32_t cMaxParts = 4;

    // All parts 0, count 4 (the form of an invalid or empty text).
    WinVersion() = default;
    WinVersion(uint16_t a, uint16_t b, uint16_t c, uint16_t d) : m_parts{a, b, c, d}, m_count(4) {}

    uint16_t Part(uint32_t i) const { return i < cMaxParts ? m_parts[i] : 0; }
    uint32_t Count() const { return m_count; }

    // The given parts in decimal joined by "." (count 2 with 7, 1 gives "7.1").
    Stringy AsString() const;

    friend bool operator==(const WinVersion& a, const WinVersion& b);
    friend bool operator!=(const WinVersion& a, const WinVersion& b) { return !(a == b); }
    friend bool operator<(const WinVersion& a, const WinVersion& b);
    friend bool operator<=(const WinVersion& a, const WinVersion& b);

private:
    friend WinVersion WinVersionFromString(const char* text, uint32_t length);

    uint16_t m_parts[cMaxParts] = {0, 0, 0, 0};
    uint32_t m_count = cMaxParts;
};

// Parses "7.1.8.13" (or "7,1,8,13": '.' and ',' both separate parts). The
// empty text, a character other than a digit or separator, a part above
// 65535 and a fifth part all give the invalid form: parts 0, count 4. A null
// text counts as empty.
WinVersion WinVersionFromString(const char* text, uint32_t length);
