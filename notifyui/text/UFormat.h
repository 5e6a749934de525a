// The entry points through which every text of the notification program is
// composed: UFormat looks an English key up in the translations in force
// and gives the text ready for its values; MakeLocalString gives the
// composed text in the local 8-bit encoding for the X widgets. Main thread.
#pragma once

#include "foundation/strings/AutoNullTerminated.h"
#include "foundation/text/SharedUString.h"
#include "notifyui/text/FormatOverrideContext.h"
#include "notifyui/text/FormatPlusArguments.h"

// {key, the context's translation of key (with its plan), or defaultText}.
// Throws nothing.
FormatPlusArguments<0> UFormat(UStringRef<UTF8> key, UStringRef<UTF8> defaultText, const FormatOverrideContext& context);
// The same with GlobalFormatOverrideContext().
FormatPlusArguments<0> UFormat(UStringRef<UTF8> key, UStringRef<UTF8> defaultText);
// The key as its own default, from a literal.
FormatPlusArguments<0> UFormat(const char* key);

// The text in the local encoding. A character the locale cannot hold, and a
// byte that is not part of valid UTF-8, becomes "?": a title the console's
// locale cannot show must not leave the user without the dialog. Throws
// std::bad_alloc only. An empty text gives the shared empty text.
AutoNullTerminated<char> MakeLocalString(UStringRef<UTF8> text);
AutoNullTerminated<char> MakeLocalString(const AutoUString<UTF8>& text);
AutoNullTerminated<char> MakeLocalString(const SharedUString<UTF8>& text);

// Composed, then converted as above; throws the composition's errors
// (FormatPlusArguments.h).
template <uint32_t N>
AutoNullTerminated<char> MakeLocalString(const FormatPlusArguments<N>& text) {
    return MakeLocalString(MakeUString(text));
}
