#include "foundation/text/UStringRef.h"

#include "foundation/bytes/AsciiNumeral.h"

uint32_t ReadUTF8DecimalNumeral(UStringRef<UTF8> text) {
    return ReadAsciiDecimalNumeral(EncodingCast<ConstData>(text));
}

uint64_t ReadUTF8DecimalNumeral64(UStringRef<UTF8> text) {
    return ReadAsciiDecimalNumeral64(EncodingCast<ConstData>(text));
}
