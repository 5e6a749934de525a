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

template <uint32_t N>
AutoUString<UTF8> MakeUString(const FormattedString<N>& text) {
    return ComposeFormat(text.format, text.Bindings());
}
