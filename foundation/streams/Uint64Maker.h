// A terminal receiver that reads the decimal number in the received bytes
// into a caller's 64-bit variable: digits may arrive split across any number
// of chunks, spaces and tabs are skipped wherever they stand. Only a well
// formed number that fits 64 bits reaches the target, at ReceiveEnd; a
// malformed, empty or too large one leaves the target unchanged (that is how
// the failure is reported: nothing is thrown). One thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DecimalMaker.h"

class Uint64Maker : public DecimalMaker<uint64_t> {
public:
    using DecimalMaker<uint64_t>::DecimalMaker;
};
