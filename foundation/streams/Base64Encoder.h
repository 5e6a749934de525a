// Base64Encoder: a DataFilter writing the standard Base64 alphabet of
// RFC 4648 without line breaks. Input bits that do not yet make a character
// stay in the encoder; Flush writes the last character and the '=' fill after
// the last input. Whole groups of three bytes go eight at a time by AVX2
// where the processor has it (asked at run time), else through a table of
// character pairs; both write the same text. An encoder belongs to one thread
// at a time.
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

    // The four characters of each whole group of three bytes (a last one or
    // two bytes are left) into text: the fastest way this processor has,
    // and through the table of character pairs alone.
    static void EncodeGroups(ConstData bytes, byte* text);
    static void EncodeGroupsByTable(ConstData bytes, byte* text);
    // Whether EncodeGroups takes eight groups at a time (AVX2).
    static bool HasWideVectors();

    static const char cAlphabet[65];

private:
    uint32_t m_bits = 0;     // input bits not yet written, in the low end
    uint8_t m_bitCount = 0;  // how many of them
};
