#include "notifyui/text/FormatPlan.h"

#include <cstring>

#include "foundation/containers/SizedAutoArray.h"
#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/FormatVariables.h"
#include "notifyui/text/UFormatIterator.h"

namespace {

// Keys name a handful of free variables; one naming more is left to the
// plain path rather than given a plan of its own size.
constexpr uint32_t cPlannedNames = 32;

bool SameBytes(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    const uint32_t length = a.Length();
    return length == b.Length() && (length == 0 || std::memcmp(a.begin, b.begin, length) == 0);
}

// The free names of key in order, checked as binding checks them: false
// when binding would throw, or a name comes twice (binding's sort then
// settles which value it takes), or there are more than names holds.
bool TakeFreeNames(UStringRef<UTF8> key, UStringRef<UTF8>* names, uint32_t& count) {
    count = 0;
    for (UFormatIterator at(key); !at.AtEnd(); ++at) {
        const UFormatSegment& segment = at.Segment();
        if (!segment.variable) continue;
        CheckFormatVariableNameQuickly(segment.text);
        if (IsFormatVariableNameReserved(segment.text)) continue;
        if (count == cPlannedNames) return false;
        for (uint32_t j = 0; j < count; ++j) {
            if (SameBytes(names[j], segment.text)) return false;
        }
        names[count++] = segment.text;
    }
    return true;
}

// The piece of one segment of the format: its literal text, the free
// name's place, or the reserved text (which throws as composing does).
FormatPlanPiece PieceOf(const UFormatSegment& segment, const UStringRef<UTF8>* names, uint32_t count) {
    if (!segment.variable) return FormatPlanPiece{segment.text.begin, segment.text.Length(), FormatPlanPiece::cLiteral};
    for (uint32_t j = 0; j < count; ++j) {
        if (SameBytes(names[j], segment.text)) return FormatPlanPiece{nullptr, 0, j};
    }
    const UStringRef<UTF8> value = FormatExpressionValue(segment.text, FormatBindings{});
    return FormatPlanPiece{value.begin, value.Length(), FormatPlanPiece::cLiteral};
}

}  // namespace

bool MakeFormatPlan(UStringRef<UTF8> key, UStringRef<UTF8> format, std::vector<FormatPlanPiece>& pieces,
                    FormatPlan& plan) {
    UStringRef<UTF8> names[cPlannedNames];
    const size_t start = pieces.size();
    try {
        uint32_t count = 0;
        if (!TakeFreeNames(key, names, count)) return false;
        uint32_t literal = 0;  // at most the format's length
        for (UFormatIterator at(format); !at.AtEnd(); ++at) {
            const FormatPlanPiece piece = PieceOf(at.Segment(), names, count);
            if (piece.argument == FormatPlanPiece::cLiteral) literal += piece.length;
            pieces.push_back(piece);
        }
        plan.pieceCount = static_cast<uint32_t>(pieces.size() - start);
        plan.arguments = count;
        plan.literalLength = literal;
        return true;
    } catch (const DebuggableException&) {
        // A faulty key or translation: the plain path throws its error.
        pieces.resize(start);
        return false;
    }
}

AutoUString<UTF8> ComposeFromPlan(const FormatPlan& plan, const UStringRef<UTF8>* values) {
    const FormatPlanPiece* end = plan.pieces + plan.pieceCount;
    uint64_t length = plan.literalLength;
    for (const FormatPlanPiece* piece = plan.pieces; piece < end; ++piece) {
        if (piece->argument != FormatPlanPiece::cLiteral) length += values[piece->argument].Length();
    }
    if (length >= UINT32_MAX) throw std::bad_alloc();
    SizedAutoArray<uint8_t> buffer = CreateArray<uint8_t>(static_cast<uint32_t>(length) + 1);
    uint8_t* out = buffer.Begin();
    for (const FormatPlanPiece* piece = plan.pieces; piece < end; ++piece) {
        const uint8_t* from = piece->begin;
        uint32_t bytes = piece->length;
        if (piece->argument != FormatPlanPiece::cLiteral) {
            from = values[piece->argument].begin;
            bytes = values[piece->argument].Length();
        }
        if (bytes == 0) continue;
        std::memcpy(out, from, bytes);
        out += bytes;
    }
    *out = 0;
    uint8_t* owned = buffer.Release();
    return AutoUString<UTF8>(owned, owned + length);
}
