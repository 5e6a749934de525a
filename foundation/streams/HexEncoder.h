// HexEncoder: a DataFilter writing each byte as two lower-case hexadecimal
// digits, high digit first. When the output has room for only the high digit
// of a byte, the low digit is kept and written first on the next call; there
// is no Flush: a last call with empty input and room writes a pending digit.
// An encoder belongs to one thread at a time.
#pragma once

#include "foundation/streams/DataFilter.h"

class HexEncoder : public DataFilter {
public:
    using DataFilter::operator();

    // Forgets a pending digit and returns the encoder as a filter.
    DataFilter& operator()() {
        m_pendingDigit = 0;
        return *this;
    }
    // Consumes what fits (two output bytes per input byte); never throws.
    void operator()(ConstBuffer& in, Buffer& out) override;

    static char Digit1(byte b);  // the high digit
    static char Digit0(byte b);  // the low digit

    // The digit still to be written, 0 when none.
    byte PendingDigit() const { return m_pendingDigit; }

private:
    byte m_pendingDigit = 0;
};
