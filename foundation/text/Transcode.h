// Transcode<To, From>: converts a whole text into a new AutoUString of the
// target encoding (named first) through the stream transcoder for the pair
// and a builder; an empty text gives an empty result that still owns a
// one-unit buffer holding 0. Instances: <UTF8, UTF32> and <UTF32, UTF8> here;
// <UTF8, Local8Bit> and <Local8Bit, UTF8> in runtime/unix/UnixLocal8Bit.h.
// Pure functions of their input (and, for Local8Bit, of the locale).
#pragma once

#include "foundation/text/AutoUString.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/UStringRef.h"

template <typename To, typename From>
AutoUString<To> Transcode(UStringRef<From> text);

template <typename To, typename From>
AutoUString<To> Transcode(const AutoUString<From>& text) {
    return Transcode<To, From>(text.Ref());
}

// Throws InvalidTextEncoding for a surrogate or a unit of 0x110000 or above;
// std::bad_alloc. Nothing is returned and nothing is left allocated.
template <>
AutoUString<UTF8> Transcode<UTF8, UTF32>(UStringRef<UTF32> text);
// Throws InvalidTextEncoding for text that is not UTF-8 (RFC 3629);
// std::bad_alloc.
template <>
AutoUString<UTF32> Transcode<UTF32, UTF8>(UStringRef<UTF8> text);
