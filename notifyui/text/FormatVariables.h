// The names and values of format variables. A name beginning with "_" is
// reserved and stands for a fixed text (_cbrace, _cr, _crlf, _lf, _obrace,
// _tab); any other is free and takes a value bound to it. Bindings are
// (name, value) views sorted by name, then value, so each variable is found
// by binary search. Pure functions; the reserved table is built once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "foundation/text/UStringRef.h"
#include "notifyui/text/UFormatIterator.h"

struct FormatBinding {
    UStringRef<UTF8> name;
    UStringRef<UTF8> value;
};

// Bytes compared as unsigned bytes, a proper prefix first: <0, 0 or >0.
// Inline: sorting and searching the translations call it for every step.
// Eight bytes at a time where the machine's byte order lets a word's
// numeric order be the bytes' order after a swap: keys often share a long
// beginning, which a byte loop or a library call per step pays for.
inline int CompareUTF8(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    const uint32_t lengthA = a.Length();
    const uint32_t lengthB = b.Length();
    const uint32_t common = lengthA < lengthB ? lengthA : lengthB;
    uint32_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= common; i += 8) {
            uint64_t wordA;
            uint64_t wordB;
            std::memcpy(&wordA, a.begin + i, 8);
            std::memcpy(&wordB, b.begin + i, 8);
            if (wordA == wordB) continue;
            return __builtin_bswap64(wordA) < __builtin_bswap64(wordB) ? -1 : 1;
        }
    } else if (common > 0) {
        const int byBytes = std::memcmp(a.begin, b.begin, common);
        if (byBytes != 0) return byBytes;
        i = common;
    }
    for (; i < common; ++i) {
        if (a.begin[i] != b.begin[i]) return a.begin[i] < b.begin[i] ? -1 : 1;
    }
    if (lengthA == lengthB) return 0;
    return lengthA < lengthB ? -1 : 1;
}
inline bool LessUTF8(UStringRef<UTF8> a, UStringRef<UTF8> b) { return CompareUTF8(a, b) < 0; }

struct FormatBindings {
    const FormatBinding* begin = nullptr;
    const FormatBinding* end = nullptr;
};

// Begins with "_".
inline bool IsFormatVariableNameReserved(UStringRef<UTF8> name) { return !name.IsEmpty() && name.begin[0] == '_'; }
// The test a key's variables pass: ImproperFormatVariableName for an empty
// name or a free name with a character other than an ASCII letter or digit
// after the first; UndefinedFormatVariable for a reserved name that is not
// one of the six.
void CheckFormatVariableName(UStringRef<UTF8> name);
// The same, with the common case (a free name of letters and digits) settled
// inline and everything else left to the full test.
inline void CheckFormatVariableNameQuickly(UStringRef<UTF8> name) {
    if (name.IsEmpty() || name.begin[0] == '_') return CheckFormatVariableName(name);
    for (const uint8_t* p = name.begin + 1; p < name.end; ++p) {
        const uint8_t c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return CheckFormatVariableName(name);
        }
    }
}
// The value of a name of the format: the reserved text, or the value of the
// first binding whose name is not less than it. ImproperFormatVariableName
// for an empty name, UndefinedFormatVariable when nothing matches.
UStringRef<UTF8> FormatExpressionValue(UStringRef<UTF8> name, FormatBindings bindings);
// A literal segment's text, or its variable's value as above.
UStringRef<UTF8> FormatSegmentValue(const UFormatSegment& segment, FormatBindings bindings);

// Binds values, in order, to the free variables of key into out (room for
// count pairs), then sorts the pairs. Throws the name errors above,
// BadFormatStringError, TooManyFormatArguments when a free variable finds no
// value left, TooFewFormatArguments when values are left over.
void MakeFormatParameterBindings(UStringRef<UTF8> key, const UStringRef<UTF8>* values, uint32_t count,
                                 FormatBinding* out);
