// BufferOfCapacity<N>: a fixed-capacity text field held inside the object:
// a writing cursor {fill position, end, begin} over N bytes of its own. The
// text is the bytes from the beginning to the fill position, without a NUL.
// It is written through its Buffer (a BufferFiller keeps what fits and
// drops the rest), so a longer value is cut at N bytes without error.
// Copies copy the text, and each copy's cursor runs over its own bytes. A
// plain value; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"

template <uint32_t N>
class BufferOfCapacity {
    static_assert(N >= 1, "a text field holds at least one byte");

public:
    static constexpr uint32_t cCapacity = N;

    // The empty text.
    BufferOfCapacity() : m_buffer(Data(m_bytes, N)) {}
    BufferOfCapacity(const BufferOfCapacity& other) : BufferOfCapacity() { m_buffer << other.Text(); }
    BufferOfCapacity& operator=(const BufferOfCapacity& other) {
        if (this == &other) return *this;
        m_buffer.Rewind();
        m_buffer << other.Text();
        return *this;
    }

    // The cursor to write the text through; writing starts where the text
    // ends (Clear first to replace it).
    Buffer& GetBuffer() { return m_buffer; }
    ConstData Text() const { return m_buffer.Used(); }
    uint32_t Length() const { return m_buffer.UsedLength(); }
    bool IsEmpty() const { return Length() == 0; }
    // Back to the empty text.
    void Clear() { m_buffer.Rewind(); }

private:
    Buffer m_buffer;
    byte m_bytes[N];
};
