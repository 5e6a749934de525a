// HexEncoder: a DataFilter writing each byte as two lower-case hexadecimal
// digits, high digit first. When the output has room for only the high digit
// of a byte, the low digit is kept and written first on the next call; there
// is no Flush: a last call with empty input and room writes a pending digit.
// The bulk of a call goes 32 bytes at a time by AVX2 where the processor has
// it (asked at run time), else 16 at a time by SSE2, else through a table of
// digit pairs; all write the same digits.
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

    // The 2 * bytes.Length() digits of bytes into digits: the fastest way
    // this processor has, and through the table of digit pairs alone.
    static void Encode(ConstData bytes, byte* digits);
    static void EncodeByTable(ConstData bytes, byte* digits);
    // Whether Encode takes 32 bytes at a time (AVX2).
    static bool HasWideVectors();

    static char Digit1(byte b);  // the high digit
    static char Digit0(byte b);  // the low digit

    // The digit still to be written, 0 when none.
    byte PendingDigit() const { return m_pendingDigit; }

private:
    byte m_pendingDigit = 0;
};
