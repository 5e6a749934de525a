// UStringRef<E>: a view of text in encoding E {begin, end, nullTerminated}
// that never owns. nullTerminated says that the unit at end exists and is 0,
// so the text can go to interfaces wanting NUL-terminated text without a
// copy. A view of nothing is {null, null, false}. Comparison ignores the
// flag. EncodingCast makes views of standard strings and C strings and
// copies views into standard strings, without re-encoding. Plain values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/containers/ArrayOf.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/text/TextEncoding.h"

template <typename E>
struct UStringRef {
    using Unit = typename E::Unit;

    const Unit* begin = nullptr;
    const Unit* end = nullptr;
    bool nullTerminated = false;

    uint32_t Length() const { return static_cast<uint32_t>(end - begin); }
    bool IsEmpty() const { return begin == end; }
    ConstArrayOf<Unit> Units() const { return ConstArrayOf<Unit>{begin, end}; }
};

// The sub-range [from, to) of the view (from <= to <= Length()); never
// marked NUL-terminated.
template <typename E>
UStringRef<E> Middle(UStringRef<E> text, uint32_t from, uint32_t to) {
    return UStringRef<E>{text.begin + from, text.begin + to, false};
}

// The same number of units, unit for unit equal.
template <typename E>
bool operator==(UStringRef<E> a, UStringRef<E> b) {
    if (a.Length() != b.Length()) return false;
    return a.IsEmpty() || std::memcmp(a.begin, b.begin, a.Length() * sizeof(typename E::Unit)) == 0;
}

// Unit by unit, a proper prefix first: negative, zero or positive as a
// comes before, equals or comes after b. The null view equals the empty one.
template <typename E>
int CompareUnits(UStringRef<E> a, UStringRef<E> b) {
    const uint32_t common = a.Length() < b.Length() ? a.Length() : b.Length();
    for (uint32_t i = 0; i < common; ++i) {
        if (a.begin[i] != b.begin[i]) return a.begin[i] < b.begin[i] ? -1 : 1;
    }
    return a.Length() < b.Length() ? -1 : (a.Length() > b.Length() ? 1 : 0);
}

// ---- EncodingCast<Result>(value) ------------------------------------------
template <typename To>
struct EncodingCastTo {};

// A C string: null gives {null, null, false}; else {p, first NUL, true}.
inline UStringRef<UTF8> EncodingCastOf(EncodingCastTo<UStringRef<UTF8>>, const char* text) {
    if (!text) return UStringRef<UTF8>{};
    const auto* begin = reinterpret_cast<const uint8_t*>(text);
    return UStringRef<UTF8>{begin, begin + std::strlen(text), true};
}
inline UStringRef<UTF8> EncodingCastOf(EncodingCastTo<UStringRef<UTF8>>, const std::string& text) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return UStringRef<UTF8>{begin, begin + text.size(), true};
}
inline UStringRef<Local8Bit> EncodingCastOf(EncodingCastTo<UStringRef<Local8Bit>>, const std::string& text) {
    return UStringRef<Local8Bit>{text.data(), text.data() + text.size(), true};
}
inline std::string EncodingCastOf(EncodingCastTo<std::string>, UStringRef<UTF8> text) {
    if (text.IsEmpty()) return std::string();
    return std::string(reinterpret_cast<const char*>(text.begin), text.Length());
}
inline std::string EncodingCastOf(EncodingCastTo<std::string>, UStringRef<Local8Bit> text) {
    if (text.IsEmpty()) return std::string();
    return std::string(text.begin, text.Length());
}
inline ConstData EncodingCastOf(EncodingCastTo<ConstData>, UStringRef<UTF8> text) {
    return ConstData(text.begin, text.end);
}

template <typename To, typename From>
To EncodingCast(const From& from) {
    return EncodingCastOf(EncodingCastTo<To>{}, from);
}

// The text's bytes read as ReadAsciiDecimalNumeral(64) reads them; throws
// NotANumeral or NumeralTooLarge likewise.
uint32_t ReadUTF8DecimalNumeral(UStringRef<UTF8> text);
uint64_t ReadUTF8DecimalNumeral64(UStringRef<UTF8> text);
