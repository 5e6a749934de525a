// Decimal texts to unsigned 32-bit values, for values read from mastheads,
// certificates and relays. Never throw: bad text is reported by the result.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

// Spaces are skipped anywhere. 0 for an empty text, a byte that is neither a
// digit nor a space, or a value above 4294967295.
uint32_t ConstDataToUint32(ConstData text);
// Digits only. False for an empty text (value set to 0), a non-digit byte
// (a space too) or a value beyond 32 bits (value unchanged); otherwise true
// with the value.
bool ConstDataToUint32(ConstData text, unsigned long& value);
