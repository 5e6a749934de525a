#include "notifyui/text/FormatVariables.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "notifyui/text/FormatErrors.h"

namespace {

UStringRef<UTF8> Literal(const char* text) { return EncodingCast<UStringRef<UTF8>>(text); }

bool LessBinding(const FormatBinding& a, const FormatBinding& b) {
    const int byName = CompareUTF8(a.name, b.name);
    if (byName != 0) return byName < 0;
    return LessUTF8(a.value, b.value);
}

// The six reserved names and their texts, sorted by name for the search.
const std::array<FormatBinding, 6>& ReservedTable() {
    static const std::array<FormatBinding, 6> table = [] {
        std::array<FormatBinding, 6> made = {{
            {Literal("_tab"), Literal("\t")},
            {Literal("_obrace"), Literal("{")},
            {Literal("_lf"), Literal("\n")},
            {Literal("_crlf"), Literal("\r\n")},
            {Literal("_cr"), Literal("\r")},
            {Literal("_cbrace"), Literal("}")},
        }};
        std::sort(made.begin(), made.end(), LessBinding);
        return made;
    }();
    return table;
}

// Up to this many pairs a walk in order beats the binary search.
constexpr ptrdiff_t cLinearSearchLimit = 8;

bool SameBytes(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    const uint32_t length = a.Length();
    if (length != b.Length()) return false;
    for (uint32_t i = 0; i < length; ++i) {
        if (a.begin[i] != b.begin[i]) return false;
    }
    return true;
}

// The first pair (in the sorted order) whose name is name.
const FormatBinding* FindBinding(UStringRef<UTF8> name, const FormatBinding* begin, const FormatBinding* end) {
    if (end - begin <= cLinearSearchLimit) {
        for (const FormatBinding* pair = begin; pair < end; ++pair) {
            if (SameBytes(pair->name, name)) return pair;
        }
        return nullptr;
    }
    const FormatBinding* found = std::lower_bound(
        begin, end, name, [](const FormatBinding& pair, UStringRef<UTF8> sought) { return LessUTF8(pair.name, sought); });
    if (found == end || !(found->name == name)) return nullptr;
    return found;
}

bool IsAsciiLetterOrDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void CheckFormatVariableName(UStringRef<UTF8> name) {
    if (name.IsEmpty()) throw ImproperFormatVariableName();
    if (IsFormatVariableNameReserved(name)) {
        const auto& table = ReservedTable();
        if (!FindBinding(name, table.data(), table.data() + table.size())) throw UndefinedFormatVariable();
        return;
    }
    for (const uint8_t* p = name.begin + 1; p < name.end; ++p) {
        if (!IsAsciiLetterOrDigit(*p)) throw ImproperFormatVariableName();
    }
}

UStringRef<UTF8> FormatExpressionValue(UStringRef<UTF8> name, FormatBindings bindings) {
    if (name.IsEmpty()) throw ImproperFormatVariableName();
    const FormatBinding* found = nullptr;
    if (IsFormatVariableNameReserved(name)) {
        const auto& table = ReservedTable();
        found = FindBinding(name, table.data(), table.data() + table.size());
    } else {
        found = FindBinding(name, bindings.begin, bindings.end);
    }
    if (!found) throw UndefinedFormatVariable();
    return found->value;
}

UStringRef<UTF8> FormatSegmentValue(const UFormatSegment& segment, FormatBindings bindings) {
    if (!segment.variable) return segment.text;
    return FormatExpressionValue(segment.text, bindings);
}

void MakeFormatParameterBindings(UStringRef<UTF8> key, const UStringRef<UTF8>* values, uint32_t count,
                                 FormatBinding* out) {
    uint32_t used = 0;
    for (UFormatIterator at(key); !at.AtEnd(); ++at) {
        const UFormatSegment& segment = at.Segment();
        if (!segment.variable) continue;
        CheckFormatVariableName(segment.text);
        if (IsFormatVariableNameReserved(segment.text)) continue;
        if (used == count) throw TooManyFormatArguments();
        out[used] = FormatBinding{segment.text, values[used]};
        ++used;
    }
    if (used != count) throw TooFewFormatArguments();
    // Few pairs (at most 21): an insertion sort beats std::sort's set-up.
    for (uint32_t i = 1; i < count; ++i) {
        const FormatBinding moving = out[i];
        uint32_t j = i;
        for (; j > 0 && LessBinding(moving, out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = moving;
    }
}
