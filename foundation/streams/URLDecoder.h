// URLDecoder: the percent-decoding filter. '%' and two hexadecimal digits
// (either case) become the byte they spell; every other byte is copied, '+'
// included. A malformed escape passes through literally: a '%' not followed
// by a hexadecimal digit, and a '%' and one digit followed by anything else.
// An escape cut off by the end of an input is held until the next call; the
// owner calls Flush after the last input to write it literally. A decoder
// belongs to one thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataFilter.h"

class URLDecoder : public DataFilter {
public:
    using DataFilter::operator();
    // Decodes input bytes while the output has room. Never writes past the
    // output's end and never throws; a byte that ends a malformed escape is
    // consumed only once the escape's literal bytes are written.
    void operator()(ConstBuffer& in, Buffer& out) override;
    // Writes a held escape literally ('%' and the digit read, if any), each
    // byte once, as room allows.
    void Flush(Buffer& out);
    // True while part of an escape is held or waits for room.
    bool HasPending() const { return m_state != cPlain; }

private:
    static constexpr uint32_t cPlain = 0;
    static constexpr uint32_t cPercentRead = 1;  // a '%' was read
    static constexpr uint32_t cDigitRead = 2;    // '%' and one digit were read
    static constexpr uint32_t cDigitDue = 3;     // the '%' was written, the held digit still is due

    uint32_t m_state = cPlain;
    byte m_digit = 0;
};
