// HexDecoder: a DataFilter from hexadecimal text to bytes: each pair of
// hexadecimal digits (either case) becomes one byte; every other byte is
// skipped. A first digit cut off by the end of the input stays pending for
// the next step; an odd digit left at the very end is never written. One
// thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ByteSet.h"
#include "foundation/streams/DataFilter.h"

class HexDecoder : public DataFilter {
public:
    // Forgets a pending digit; returns the filter.
    DataFilter& operator()() {
        m_pending = 0;
        return *this;
    }

    using DataFilter::operator();
    // Throws DataOverflow when a byte is due and the output has no room at all.
    void operator()(ConstBuffer& in, Buffer& out) override;

    // The byte of two digits.
    static byte Decode(byte high, byte low);
    // The next byte of the set in the input, skipping others; 0 at the end.
    static byte GetFiltered(ConstBuffer& in, const ByteSet& set);

    // The pending first digit of a pair; 0 when none.
    byte Pending() const { return m_pending; }

private:
    byte m_pending = 0;
};
