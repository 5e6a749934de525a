// Base64Decoder: a DataFilter from base64 text (RFC 4648 alphabet) to bytes.
// Bytes outside the alphabet (the '=' fill, blanks, line breaks, anything
// else) are skipped; leftover bits at the end are dropped. A step stops when
// the output is full, leaving the input cursor after the last byte used, so
// the text may be cut anywhere. One thread at a time; the value table is
// constant.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/streams/DataFilter.h"

class Base64Decoder : public DataFilter {
public:
    static constexpr byte cSkip = 0xFF;

    // Forgets held bits; returns the filter.
    DataFilter& operator()() {
        m_bits = 0;
        m_bitCount = 0;
        return *this;
    }

    using DataFilter::operator();
    // Throws DataOverflow when the output has no room at all while input is left.
    void operator()(ConstBuffer& in, Buffer& out) override;

    // The value of each byte: 0 to 63 for the alphabet, cSkip for the others.
    static const std::array<byte, 256>& CharacterValues() { return characterValues_; }
    static bool TableIsCorrect();

private:
    static const std::array<byte, 256> characterValues_;

    uint32_t m_bits = 0;
    uint8_t m_bitCount = 0;
};
