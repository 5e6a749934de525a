// UnsignedIntegerFormatter and SignedIntegerFormatter: a 64-bit integer as
// text through the translatable digit picture. The sign ("-"), each digit
// ("0" to "9") and the picture "{sign}{j}...{a}{9}...{0}" (sign, then the
// 20 powers of ten from the highest) are looked up in the global context,
// so a translation can change the sign, the digits and their layout; the
// slots above the number's highest digit stay empty. Stateless; main thread
// (the global context).
#pragma once

#include <cstdint>

#include "foundation/text/AutoUString.h"

struct UnsignedIntegerFormatter {
    // Throws the composition's errors for a faulty translated picture.
    AutoUString<UTF8> operator()(uint64_t value) const;
};

struct SignedIntegerFormatter {
    AutoUString<UTF8> operator()(int64_t value) const;
};
