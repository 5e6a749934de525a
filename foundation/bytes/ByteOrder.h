// Fixed-width integer fields of the binary formats: BigEndian<W>(variable)
// and LittleEndian<W>(variable) make a reference to the variable with a field
// width of W bytes (1, 2, 4 or 8). A wider variable is written as its low W
// bytes; a read assembles W bytes into the variable. Every stored or wire
// format goes through these, never through a struct's memory layout.
//
//   Data rest = out << BigEndian<4>(length);      // throws DataTooSmall
//   ConstData rest = in >> LittleEndian<2>(port);  // throws ConstDataTooSmall,
//                                                  // variable left unchanged
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/bytes/ConstData.h"

template <unsigned W, typename T, bool Big>
struct ByteOrderRef {
    static_assert(W == 1 || W == 2 || W == 4 || W == 8, "field width is 1, 2, 4 or 8 bytes");
    static_assert(std::is_integral_v<std::remove_const_t<T>>, "fields hold integers");
    T& variable;

    // The field's W bytes of the variable's value.
    void Encode(byte* out) const {
        uint64_t value = static_cast<uint64_t>(variable);
        for (unsigned i = 0; i < W; ++i) {
            unsigned shift = 8 * (Big ? (W - 1 - i) : i);
            out[i] = static_cast<byte>(value >> shift);
        }
    }
    // Assembles W bytes into the variable.
    void Decode(const byte* in) const {
        uint64_t value = 0;
        for (unsigned i = 0; i < W; ++i) {
            unsigned shift = 8 * (Big ? (W - 1 - i) : i);
            value |= static_cast<uint64_t>(in[i]) << shift;
        }
        variable = static_cast<std::remove_const_t<T>>(value);
    }
};

template <unsigned W, typename T>
using BigEndianRef = ByteOrderRef<W, T, true>;
template <unsigned W, typename T>
using LittleEndianRef = ByteOrderRef<W, T, false>;

template <unsigned W, typename T>
BigEndianRef<W, T> BigEndian(T& variable) {
    return BigEndianRef<W, T>{variable};
}
template <unsigned W, typename T>
LittleEndianRef<W, T> LittleEndian(T& variable) {
    return LittleEndianRef<W, T>{variable};
}

// Writes the field and returns the rest of the span after it.
template <unsigned W, typename T, bool Big>
Data operator<<(Data out, ByteOrderRef<W, T, Big> field) {
    if (out.Length() < W) throw DataTooSmall();
    field.Encode(out.Start());
    return out.From(W);
}

// Reads the field and returns the rest of the span after it.
template <unsigned W, typename T, bool Big>
ConstData operator>>(ConstData in, ByteOrderRef<W, T, Big> field) {
    static_assert(!std::is_const_v<T>, "a field is read into a modifiable variable");
    if (in.Length() < W) throw ConstDataTooSmall();
    field.Decode(in.Start());
    return in.From(W);
}

template <unsigned W, typename T, bool Big>
Buffer& operator<<(Buffer& out, ByteOrderRef<W, T, Big> field) {
    out.Unused() << field;
    out.Advance(W);
    return out;
}

template <unsigned W, typename T, bool Big>
ConstBuffer& operator>>(ConstBuffer& in, ByteOrderRef<W, T, Big> field) {
    in.Unread() >> field;
    in.Advance(W);
    return in;
}
