#include "evaluation/loading/WinVersion.h"

#include <algorithm>

#include "foundation/bytes/AsciiNumeral.h"

namespace {

constexpr uint32_t cMaxPartValue = 65535;

// The first index below the common count at which the versions differ, or
// the common count when they agree there.
uint32_t FirstDifference(const WinVersion& a, const WinVersion& b) {
    uint32_t n = std::min(a.Count(), b.Count());
    uint32_t i = 0;
    while (i < n && a.Part(i) == b.Part(i)) ++i;
    return i;
}

}  // namespace

Stringy WinVersion::AsString() const {
    Stringy text;
    for (uint32_t i = 0; i < m_count && i < cMaxParts; ++i) {
        if (i > 0) text += '.';
        text += MakeAsciiDecimalNumeral(m_parts[i]).Text();
    }
    return text;
}

bool operator==(const WinVersion& a, const WinVersion& b) {
    return FirstDifference(a, b) == std::min(a.Count(), b.Count());
}

bool operator<(const WinVersion& a, const WinVersion& b) {
    uint32_t i = FirstDifference(a, b);
    if (i == std::min(a.Count(), b.Count())) return false;
    return a.Part(i) < b.Part(i);
}

bool operator<=(const WinVersion& a, const WinVersion& b) {
    uint32_t i = FirstDifference(a, b);
    if (i == std::min(a.Count(), b.Count())) return true;
    return a.Part(i) < b.Part(i);
}

WinVersion WinVersionFromString(const char* text, uint32_t length) {
    WinVersion invalid;
    if (!text || length == 0) return invalid;

    WinVersion version;
    version.m_count = 0;
    uint32_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '.' || c == ',') {
            if (version.m_count == WinVersion::cMaxParts) return invalid;
            version.m_parts[version.m_count++] = static_cast<uint16_t>(value);
            value = 0;
            continue;
        }
        if (c < '0' || c > '9') return invalid;
        // A fourth part followed by more text.
        if (version.m_count == WinVersion::cMaxParts) return invalid;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > cMaxPartValue) return invalid;
    }
    if (version.m_count == WinVersion::cMaxParts) return invalid;
    version.m_parts[version.m_count++] = static_cast<uint16_t>(value);
    return version;
}
