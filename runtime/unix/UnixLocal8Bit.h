// The local 8-bit encoding: the multibyte encoding of the process's current
// locale, reached through the platform's wide characters, which on this
// platform are 32-bit Unicode code points (so a wide string is UTF-32 text).
// The conversions keep no state; their results depend only on the input and
// the locale, so any thread may call them while nobody changes the locale.
#pragma once

#include "foundation/text/AutoUString.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/text/IANANamedTextEncoding.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/Transcode.h"
#include "foundation/text/UStringRef.h"

namespace UnixPlatform {

// A byte sequence that is not valid in the current locale.
ZIV_EXCEPTION_CLASS(MultiByteToWideConvertError, DebuggableException);
// A code point the current locale cannot represent.
ZIV_EXCEPTION_CLASS(WideToMultiByteConvertError, DebuggableException);

// Local text to UTF-32, up to the first NUL unit of the text (a view not
// marked NUL-terminated is copied first). Throws MultiByteToWideConvertError,
// std::bad_alloc. An empty text gives an empty result owning a buffer of one 0.
AutoUString<UTF32> ToNativeUnicode(UStringRef<Local8Bit> text);
// UTF-32 to local text, likewise; throws WideToMultiByteConvertError.
AutoUString<Local8Bit> FromNativeUnicode(UStringRef<UTF32> text);
// The code-set name of the current locale as the platform reports it
// (nl_langinfo(CODESET)), not mapped to a registered charset name; throws
// ConstDataCapacityExceeded for a name of more than 48 bytes.
IANANamedTextEncoding IANAEncodingName(Local8Bit);

}  // namespace UnixPlatform

// Local text to UTF-8: ToNativeUnicode, then Transcode<UTF8, UTF32>. Text
// of the bytes 1 to 127 alone is copied unchanged when the calling thread's
// locale maps those bytes to the same code points and back (the result the
// conversions give, without them); each thread tries that once per code-set
// name and remembers the answer.
template <>
AutoUString<UTF8> Transcode<UTF8, Local8Bit>(UStringRef<Local8Bit> text);
// UTF-8 to local text: Transcode<UTF32, UTF8>, then FromNativeUnicode; the
// same short cut for ASCII text.
template <>
AutoUString<Local8Bit> Transcode<Local8Bit, UTF8>(UStringRef<UTF8> text);
