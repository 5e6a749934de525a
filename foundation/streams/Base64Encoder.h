// Base64Encoder: a DataFilter writing the standard Base64 alphabet of
// RFC 4648 without line breaks. Input bits that do not yet make a character
// stay in the encoder; Flush writes the last character and the '=' fill after
// the last input. An encoder belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/streams/DataFilter.h"

class Base64Encoder : public DataFilter {
public:
    using DataFilter::operator();

    // Encodes as far as the output has room; never throws.
    void operator()(ConstBuffer& in, Buffer& out) override;
    // Writes the held bits as the last character and the '=' fill (at most
    // three bytes); throws DataOverflow when they do not fit, leaving the
    // characters written so far. Afterwards the encoder is empty again.
    void Flush(Buffer& out);
    // Forgets the held bits.
    void Reset() {
        m_bits = 0;
        m_bitCount = 0;
    }

    static const char cAlphabet[65];

private:
    uint32_t m_bits = 0;     // input bits not yet written, in the low end
    uint8_t m_bitCount = 0;  // how many of them
};
