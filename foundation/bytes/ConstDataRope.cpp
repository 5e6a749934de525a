/*
 * Walks a rope's pieces from first up to end, so that text or output is made in order without the
 * caller joining them.
 */
#include "foundation/bytes/ConstDataRope.h"

uint32_t TotalLength(ConstDataRopeReference rope) {
    uint32_t total = 0;
    for (const ConstData* piece = rope.first; piece != rope.end; ++piece) total += piece->Length();
    return total;
}

Data operator<<(Data out, ConstDataRopeReference rope) {
    // Each write returns the unwritten rest, and the next piece must start there; without the
    // assignment every piece would land on the same bytes.
    for (const ConstData* piece = rope.first; piece != rope.end; ++piece) out = out << *piece;
    return out;
}

Buffer& operator<<(Buffer& out, ConstDataRopeReference rope) {
    for (const ConstData* piece = rope.first; piece != rope.end; ++piece) out << *piece;
    return out;
}

std::string MakeString(ConstDataRopeReference rope) {
    std::string text;
    text.reserve(TotalLength(rope));
    for (const ConstData* piece = rope.first; piece != rope.end; ++piece) {
        if (!piece->IsEmpty()) text.append(piece->Chars(), piece->Length());
    }
    return text;
}
