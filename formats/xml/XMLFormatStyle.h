// XMLFormatStyle: the layout choice of both XML writers, one 32-bit value.
// indented puts each start tag on a line of its own behind one tab per
// enclosing element; lineBreaks gives the same lines without tabs; compact
// (and any other value) writes neither. A plain value.
#pragma once

#include <cstdint>

struct XMLFormatStyle {
    static constexpr uint32_t indented = 0;
    static constexpr uint32_t lineBreaks = 1;
    static constexpr uint32_t compact = 2;

    uint32_t value = indented;

    constexpr bool IsIndented() const { return value == indented; }
    constexpr bool HasLineBreaks() const { return value == indented || value == lineBreaks; }
};
