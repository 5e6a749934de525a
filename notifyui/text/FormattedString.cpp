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
    if (length >= UINT32_MAX) throw std::bad_alloc();
    SizedAutoArray<uint8_t> buffer = CreateArray<uint8_t>(static_cast<uint32_t>(length) + 1);
    uint8_t* out = buffer.Begin();
    auto append = [&out](const Piece& piece) {
        if (piece.length == 0) return;
        std::memcpy(out, piece.begin, piece.length);
        out += piece.length;
    };
    for (uint32_t i = 0; i < count; ++i) append(onStack[i]);
    for (const Piece& piece : more) append(piece);
    *out = 0;
    uint8_t* owned = buffer.Release();
    return AutoUString<UTF8>(owned, owned + length);
}

}  // namespace

bool ComposeKeyAsFormat(UStringRef<UTF8> key, const UStringRef<UTF8>* values, uint32_t count,
                        AutoUString<UTF8>& result) {
    if (count > cSegmentsOnStack) return false;
    Piece pieces[cSegmentsOnStack];
    Piece names[cSegmentsOnStack];
    uint32_t pieceCount = 0;
    uint32_t used = 0;
    uint64_t length = 0;
    for (UFormatIterator at(key); !at.AtEnd(); ++at) {
        const UFormatSegment& segment = at.Segment();
        UStringRef<UTF8> value = segment.text;
        if (segment.variable) {
            CheckFormatVariableName(segment.text);
            if (IsFormatVariableNameReserved(segment.text)) {
                value = FormatExpressionValue(segment.text, FormatBindings{});
            } else {
                if (used == count) throw TooManyFormatArguments();
                for (uint32_t j = 0; j < used; ++j) {
                    if (names[j].length == segment.text.Length() &&
                        std::memcmp(names[j].begin, segment.text.begin, names[j].length) == 0) {
                        return false;
                    }
                }
                names[used] = Piece{segment.text.begin, segment.text.Length()};
                value = values[used++];
            }
        }
        if (pieceCount == cSegmentsOnStack) return false;
        pieces[pieceCount++] = Piece{value.begin, value.Length()};
        length += value.Length();
    }
    if (used != count) throw TooFewFormatArguments();
    if (length >= UINT32_MAX) throw std::bad_alloc();
    SizedAutoArray<uint8_t> buffer = CreateArray<uint8_t>(static_cast<uint32_t>(length) + 1);
    uint8_t* out = buffer.Begin();
    for (uint32_t i = 0; i < pieceCount; ++i) {
        if (pieces[i].length == 0) continue;
        std::memcpy(out, pieces[i].begin, pieces[i].length);
        out += pieces[i].length;
    }
    *out = 0;
    uint8_t* owned = buffer.Release();
    result = AutoUString<UTF8>(owned, owned + length);
    return true;
}

AutoUString<UTF8> MakeUString(UFormatIterator start, const UFormatIterator& end, FormatBindings bindings) {
    return Compose(std::move(start), end, bindings);
}

AutoUString<UTF8> ComposeFormat(UStringRef<UTF8> format, FormatBindings bindings) {
    return Compose(UFormatIterator(format), UFormatIterator::End(format), bindings);
}
