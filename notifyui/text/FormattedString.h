// FormattedString<N>: a format text with N (name, value) bindings sorted by
// name, then value; composing walks the format's segments and writes each
// one's text or value. Views only: the format and every binding's bytes must
// outlive it. One thread.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/text/AutoUString.h"
#include "notifyui/text/FormatVariables.h"
#include "notifyui/text/UFormatIterator.h"

template <uint32_t N>
struct FormattedString {
    UStringRef<UTF8> format;
    std::array<FormatBinding, N> bindings;

    FormatBindings Bindings() const { return FormatBindings{bindings.data(), bindings.data() + N}; }
};

// The segments' values from start to end, appended in order. Throws
// BadFormatStringError, ImproperFormatVariableName, UndefinedFormatVariable;
// std::bad_alloc. An empty result is an owned empty text.
AutoUString<UTF8> MakeUString(UFormatIterator start, const UFormatIterator& end, FormatBindings bindings);
// The whole format composed; throws as above.
AutoUString<UTF8> ComposeFormat(UStringRef<UTF8> format, FormatBindings bindings);

// Binding and composing in one walk: values[i] for the key's i-th free
// variable, placed where format names it (format may be the key itself).
// Throws as binding, then composing, do. Returns false, having written
// nothing, when the texts are beyond the walk's room or the key names a free
// variable twice (the sorted bindings settle which value such a name takes);
// the caller then binds and composes, the plain path this one must match.
bool ComposeInOneWalk(UStringRef<UTF8> key, UStringRef<UTF8> format, const UStringRef<UTF8>* values, uint32_t count,
                      AutoUString<UTF8>& result);

template <uint32_t N>
AutoUString<UTF8> MakeUString(const FormattedString<N>& text) {
    return ComposeFormat(text.format, text.Bindings());
}
