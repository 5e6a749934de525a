// USAsciiStringOfCapacity<N>: a text of at most N bytes held inside the
// object and returned by value ({u32 length; N + 1 bytes}, a NUL after the
// last character). The ...ToText functions return one. A plain value; not
// shared between threads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/ConstDataRope.h"
#include "foundation/errors/DebuggableException.h"

// A text longer than the capacity of its USAsciiStringOfCapacity.
ZIV_EXCEPTION_CLASS(ConstDataCapacityExceeded, DebuggableException);

template <uint32_t N>
class USAsciiStringOfCapacity {
public:
    static constexpr uint32_t cCapacity = N;

    // The empty text.
    USAsciiStringOfCapacity() : m_length(0) { m_text[0] = '\0'; }
    // A copy of text; throws ConstDataCapacityExceeded when it is longer than N.
    explicit USAsciiStringOfCapacity(ConstData text) : m_length(0) {
        if (text.Length() > N) throw ConstDataCapacityExceeded();
        Append(text);
        m_text[m_length] = '\0';
    }
    // The pieces one after the other; throws ConstDataCapacityExceeded when
    // together they are longer than N.
    explicit USAsciiStringOfCapacity(ConstDataRopeReference pieces) : m_length(0) {
        uint64_t total = 0;
        for (const ConstData* piece = pieces.first; piece != pieces.end; ++piece) total += piece->Length();
        if (total > N) throw ConstDataCapacityExceeded();
        for (const ConstData* piece = pieces.first; piece != pieces.end; ++piece) Append(*piece);
        m_text[m_length] = '\0';
    }
    template <unsigned P>
    explicit USAsciiStringOfCapacity(const ConstDataRope<P>& pieces)
        : USAsciiStringOfCapacity(static_cast<ConstDataRopeReference>(pieces)) {}

    USAsciiStringOfCapacity(const USAsciiStringOfCapacity& other) : m_length(other.m_length) {
        std::memcpy(m_text, other.m_text, m_length + 1);
    }
    USAsciiStringOfCapacity& operator=(const USAsciiStringOfCapacity& other) {
        m_length = other.m_length;
        std::memmove(m_text, other.m_text, m_length + 1);
        return *this;
    }

    uint32_t Length() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    // The NUL-terminated text.
    const char* CString() const { return m_text; }
    ConstData Text() const { return ConstData(reinterpret_cast<const byte*>(m_text), m_length); }
    operator ConstData() const { return Text(); }  // NOLINT: used wherever a text is taken
    std::string String() const { return std::string(m_text, m_length); }

private:
    void Append(ConstData piece) {
        if (piece.IsEmpty()) return;
        std::memcpy(m_text + m_length, piece.Start(), piece.Length());
        m_length += piece.Length();
    }

    uint32_t m_length;
    char m_text[N + 1];
};
