// FormatPlusArguments<N>: a text ready to be composed: the English key as
// written in the program, the format to compose (its translation, or the
// key itself), and N values in the order of the key's free variables. The
// key decides which value belongs to which name; the format decides where
// and how often each is written. Views only: key, format and values must
// outlive it. Short-lived values of one thread.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/text/AutoUString.h"
#include "notifyui/text/FormattedString.h"

template <uint32_t N>
struct FormatPlusArguments {
    UStringRef<UTF8> key;
    UStringRef<UTF8> format;
    std::array<UStringRef<UTF8>, N> arguments;
};

// The same key and format with value added at the end.
template <uint32_t N>
FormatPlusArguments<N + 1> AppendArgument(const FormatPlusArguments<N>& text, UStringRef<UTF8> value) {
    FormatPlusArguments<N + 1> more{text.key, text.format, {}};
    for (uint32_t i = 0; i < N; ++i) more.arguments[i] = text.arguments[i];
    more.arguments[N] = value;
    return more;
}
template <uint32_t N>
FormatPlusArguments<N + 1> AppendArgument(const FormatPlusArguments<N>& text, const AutoUString<UTF8>& value) {
    return AppendArgument(text, value.Ref());
}

// Binds the values against the key and composes the format. Throws
// BadFormatStringError, ImproperFormatVariableName, UndefinedFormatVariable,
// TooManyFormatArguments, TooFewFormatArguments; std::bad_alloc.
template <uint32_t N>
AutoUString<UTF8> MakeUString(const FormatPlusArguments<N>& text) {
    AutoUString<UTF8> result;
    if (ComposeInOneWalk(text.key, text.format, text.arguments.data(), N, result)) return result;
    FormattedString<N> bound{text.format, {}};
    MakeFormatParameterBindings(text.key, text.arguments.data(), N, bound.bindings.data());
    return MakeUString(bound);
}
