// FormatPlusArguments<N>: a text ready to be composed: the English key as
// written in the program, the format to compose (its translation, or the
// key itself), and N values in the order of the key's free variables. The
// key decides which value belongs to which name; the format decides where
// and how often each is written; plan, when the format is a translation
// that has one, is the format already checked against the key. Views
// only: key, format, plan and values must outlive it. Short-lived values of
// one thread.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/text/AutoUString.h"
#include "notifyui/text/FormatPlan.h"
#include "notifyui/text/FormattedString.h"

template <uint32_t N>
struct FormatPlusArguments {
    UStringRef<UTF8> key;
    UStringRef<UTF8> format;
    std::array<UStringRef<UTF8>, N> arguments;
    const FormatPlan* plan = nullptr;
};

// The same key, format and plan with value added at the end.
template <uint32_t N>
FormatPlusArguments<N + 1> AppendArgument(const FormatPlusArguments<N>& text, UStringRef<UTF8> value) {
    FormatPlusArguments<N + 1> more{text.key, text.format, {}, text.plan};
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
// A translation's plan, where it holds for N values, composes without
// walking either text; otherwise one walk, else binding then composing.
template <uint32_t N>
AutoUString<UTF8> MakeUString(const FormatPlusArguments<N>& text) {
    if (text.plan && text.plan->arguments == N) return ComposeFromPlan(*text.plan, text.arguments.data());
    AutoUString<UTF8> result;
    if (ComposeInOneWalk(text.key, text.format, text.arguments.data(), N, result)) return result;
    FormattedString<N> bound{text.format, {}};
    MakeFormatParameterBindings(text.key, text.arguments.data(), N, bound.bindings.data());
    return MakeUString(bound);
}
