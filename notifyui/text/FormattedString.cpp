#include "notifyui/text/FormattedString.h"

#include <cstring>
#include <vector>

#include "notifyui/text/FormatErrors.h"

namespace {

// Most texts have a handful of segments: their values are gathered on the
// stack, the result is allocated once at its exact size.
constexpr uint32_t cSegmentsOnStack = 32;

// A value to copy; left uninitialised on the stack until written.
struct Piece {
    const uint8_t* begin;
    uint32_t length;
};

// The pieces copied, in order, into one text allocated at its exact size.
AutoUString<UTF8> Assemble(const Piece* pieces, uint32_t count, const std::vector<Piece>& more, uint64_t length) {
    if (length >= UINT32_MAX) throw std::bad_alloc();
    SizedAutoArray<uint8_t> buffer = CreateArray<uint8_t>(static_cast<uint32_t>(length) + 1);
    uint8_t* out = buffer.Begin();
    auto append = [&out](const Piece& piece) {
        if (piece.length == 0) return;
        std::memcpy(out, piece.begin, piece.length);
        out += piece.length;
    };
    for (uint32_t i = 0; i < count; ++i) append(pieces[i]);
    for (const Piece& piece : more) append(piece);
    *out = 0;
    uint8_t* owned = buffer.Release();
    return AutoUString<UTF8>(owned, owned + length);
}

AutoUString<UTF8> Compose(UFormatIterator start, const UFormatIterator& end, FormatBindings bindings) {
    Piece onStack[cSegmentsOnStack];
    std::vector<Piece> more;
    uint32_t count = 0;
    uint64_t length = 0;
    for (; !(start == end); ++start) {
        const UStringRef<UTF8> value = FormatSegmentValue(start.Segment(), bindings);
        length += value.Length();
        const Piece piece{value.begin, value.Length()};
        if (count < cSegmentsOnStack) {
            onStack[count++] = piece;
        } else {
            more.push_back(piece);
        }
    }
    return Assemble(onStack, count, more, length);
}

bool SameBytes(const Piece& a, UStringRef<UTF8> b) {
    return a.length == b.Length() && std::memcmp(a.begin, b.begin, a.length) == 0;
}

// The free variables of key, checked, in order (the i-th takes the i-th
// value): false when a name comes twice, since binding settles which value
// such a name takes.
bool TakeFreeNames(UStringRef<UTF8> key, uint32_t count, Piece* names) {
    uint32_t used = 0;
    for (UFormatIterator at(key); !at.AtEnd(); ++at) {
        const UFormatSegment& segment = at.Segment();
        if (!segment.variable) continue;
        CheckFormatVariableNameQuickly(segment.text);
        if (IsFormatVariableNameReserved(segment.text)) continue;
        if (used == count) throw TooManyFormatArguments();
        for (uint32_t j = 0; j < used; ++j) {
            if (SameBytes(names[j], segment.text)) return false;
        }
        names[used++] = Piece{segment.text.begin, segment.text.Length()};
    }
    if (used != count) throw TooFewFormatArguments();
    return true;
}

// The value of a variable of the format: its free name's value, else what
// the lookup without bindings gives (a reserved text, or its error).
UStringRef<UTF8> FreeOrReservedValue(UStringRef<UTF8> name, const Piece* names, const UStringRef<UTF8>* values,
                                     uint32_t count) {
    for (uint32_t j = 0; j < count; ++j) {
        if (SameBytes(names[j], name)) return values[j];
    }
    return FormatExpressionValue(name, FormatBindings{});
}

}  // namespace

bool ComposeInOneWalk(UStringRef<UTF8> key, UStringRef<UTF8> format, const UStringRef<UTF8>* values, uint32_t count,
                      AutoUString<UTF8>& result) {
    if (count > cSegmentsOnStack) return false;
    Piece pieces[cSegmentsOnStack];
    Piece names[cSegmentsOnStack];
    uint32_t pieceCount = 0;
    uint64_t length = 0;
    if (format.begin == key.begin && format.end == key.end) {
        // The key is its own format: names and pieces in the same walk.
        uint32_t used = 0;
        for (UFormatIterator at(key); !at.AtEnd(); ++at) {
            const UFormatSegment& segment = at.Segment();
            if (pieceCount == cSegmentsOnStack) return false;
            Piece& piece = pieces[pieceCount++];
            if (!segment.variable) {
                piece = Piece{segment.text.begin, segment.text.Length()};
            } else if (IsFormatVariableNameReserved(segment.text)) {
                // The reserved table's search is the name's whole check.
                const UStringRef<UTF8> value = FormatExpressionValue(segment.text, FormatBindings{});
                piece = Piece{value.begin, value.Length()};
            } else {
                CheckFormatVariableNameQuickly(segment.text);
                if (used == count) throw TooManyFormatArguments();
                for (uint32_t j = 0; j < used; ++j) {
                    if (SameBytes(names[j], segment.text)) return false;
                }
                names[used] = Piece{segment.text.begin, segment.text.Length()};
                piece = Piece{values[used].begin, values[used].Length()};
                ++used;
            }
            length += piece.length;
        }
        if (used != count) throw TooFewFormatArguments();
    } else {
        // A translation: the key names the values, the format places them.
        if (!TakeFreeNames(key, count, names)) return false;
        for (UFormatIterator at(format); !at.AtEnd(); ++at) {
            const UFormatSegment& segment = at.Segment();
            if (pieceCount == cSegmentsOnStack) return false;
            Piece& piece = pieces[pieceCount++];
            if (!segment.variable) {
                piece = Piece{segment.text.begin, segment.text.Length()};
            } else {
                const UStringRef<UTF8> value = FreeOrReservedValue(segment.text, names, values, count);
                piece = Piece{value.begin, value.Length()};
            }
            length += piece.length;
        }
    }
    result = Assemble(pieces, pieceCount, std::vector<Piece>(), length);
    return true;
}

AutoUString<UTF8> MakeUString(UFormatIterator start, const UFormatIterator& end, FormatBindings bindings) {
    return Compose(std::move(start), end, bindings);
}

AutoUString<UTF8> ComposeFormat(UStringRef<UTF8> format, FormatBindings bindings) {
    return Compose(UFormatIterator(format), UFormatIterator::End(format), bindings);
}
