// The encoding tags that type every text: each names its code unit, so text
// of one encoding cannot be handed where another is expected. The tags are
// empty values except IANANamedTextEncoding (IANANamedTextEncoding.h), whose
// value carries a charset name chosen at run time. Templates over tags name
// the target encoding first and the source second (Transcode<UTF8, UTF32>
// turns UTF-32 into UTF-8).
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"

struct UTF8 {
    using Unit = uint8_t;
};
// One unit per code point.
struct UTF32 {
    using Unit = uint32_t;
};
// Used only by the notification program.
struct UTF16 {
    using Unit = uint16_t;
};
// ISO 8859-1.
struct Latin1 {
    using Unit = uint8_t;
};
// Only values below 0x80 are valid.
struct USAscii {
    using Unit = uint8_t;
};
// The multibyte encoding of the process's current locale.
struct Local8Bit {
    using Unit = char;
};

// Malformed input, or a value the target encoding cannot represent.
ZIV_EXCEPTION_CLASS(InvalidTextEncoding, DebuggableException);
// A charset name none of the transcoders knows.
ZIV_EXCEPTION_CLASS(EncodingUnknownToSimpleIANATranscoder, DebuggableException);
