// A fixed number N of byte spans read in order as one byte sequence.
// ConstDataRopeReference is the view over the pieces of any rope, which is
// what the operations take. Append a piece with `rope + piece`
// (ConstDataRope<N> + ConstData gives ConstDataRope<N + 1>).
#pragma once

#include <array>
#include <string>

#include "foundation/bytes/ConstData.h"

struct ConstDataRopeReference {
    const ConstData* first;
    const ConstData* end;
};

template <unsigned N>
struct ConstDataRope {
    static_assert(N >= 1 && N <= 16, "ropes hold 1 to 16 pieces");
    std::array<ConstData, N> pieces;

    operator ConstDataRopeReference() const {  // NOLINT: ropes are passed as references
        return ConstDataRopeReference{pieces.data(), pieces.data() + N};
    }
};

inline ConstDataRope<2> operator+(ConstData a, ConstData b) { return ConstDataRope<2>{{a, b}}; }

template <unsigned N>
ConstDataRope<N + 1> operator+(const ConstDataRope<N>& rope, ConstData piece) {
    ConstDataRope<N + 1> longer;
    for (unsigned i = 0; i < N; ++i) longer.pieces[i] = rope.pieces[i];
    longer.pieces[N] = piece;
    return longer;
}

uint32_t TotalLength(ConstDataRopeReference rope);
// Writes the pieces in order; what no longer fits is dropped. Returns the rest.
Data operator<<(Data out, ConstDataRopeReference rope);
Buffer& operator<<(Buffer& out, ConstDataRopeReference rope);
std::string MakeString(ConstDataRopeReference rope);

template <unsigned N>
Data operator<<(Data out, const ConstDataRope<N>& rope) {
    return out << static_cast<ConstDataRopeReference>(rope);
}
template <unsigned N>
Buffer& operator<<(Buffer& out, const ConstDataRope<N>& rope) {
    return out << static_cast<ConstDataRopeReference>(rope);
}
template <unsigned N>
std::string MakeString(const ConstDataRope<N>& rope) {
    return MakeString(static_cast<ConstDataRopeReference>(rope));
}
