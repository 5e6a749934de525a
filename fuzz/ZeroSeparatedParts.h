// The fuzz input cut at its zero bytes into at most maxParts texts (the
// last part runs to the end or to the next zero byte); views into data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/text/UStringRef.h"

inline std::vector<UStringRef<UTF8>> ZeroSeparatedParts(const uint8_t* data, size_t size, size_t maxParts) {
    std::vector<UStringRef<UTF8>> parts;
    const uint8_t* start = data;
    for (const uint8_t* p = data; p <= data + size; ++p) {
        if (p < data + size && *p != 0) continue;
        parts.push_back(UStringRef<UTF8>{start, p, false});
        start = p + 1;
        if (parts.size() == maxParts) break;
    }
    return parts;
}
