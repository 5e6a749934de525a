// IANANamedTextEncoding: the encoding tag whose value is a charset name of at
// most 48 bytes ({u32 length; 48 bytes; a NUL}); its unit is a byte. Names
// are compared as charsets: through NormalizeIANAEncoding (lower case and the
// alias table, formats/NormalizeIANAEncoding.h) and then ignoring ASCII case,
// never byte by byte. A plain value, copied freely.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/USAsciiStringOfCapacity.h"

class IANANamedTextEncoding : public USAsciiStringOfCapacity<48> {
public:
    using Unit = uint8_t;

    IANANamedTextEncoding() = default;
    // Throws ConstDataCapacityExceeded for a name of more than 48 bytes.
    explicit IANANamedTextEncoding(ConstData name) : USAsciiStringOfCapacity<48>(name) {}
    explicit IANANamedTextEncoding(const char* name) : USAsciiStringOfCapacity<48>(ConstData(name)) {}

    ConstData Name() const { return Text(); }
};

// The charset comparison: true when both names, normalised, are equal
// ignoring ASCII case. Defined beside the alias table in formats/.
bool operator==(const IANANamedTextEncoding& a, const IANANamedTextEncoding& b);
// A name compared with plain bytes would bypass the charset comparison.
bool operator==(const IANANamedTextEncoding& a, ConstData b) = delete;
