#include "foundation/bytes/Ascii.h"

#include "foundation/lifetime/ProcessWide.h"

namespace Ascii {

namespace {

constexpr uint32_t cDistanceToLowerCase = 'a' - 'A';

// Sets built once, on first use (function-local statics are initialised
// exactly once even when threads race to the first call).
ByteSet Letters() { return ByteSet::Range('A', 'Z') | ByteSet::Range('a', 'z'); }
ByteSet Digits() { return ByteSet::Range('0', '9'); }

void MapInto(const std::array<byte, 256>& table, ConstData from, Data to) {
    uint32_t count = from.Length() < to.Length() ? from.Length() : to.Length();
    for (uint32_t i = 0; i < count; ++i) to.Start()[i] = table[from[i]];
    if (count < from.Length()) throw DataOverflow();
}

void MapCursors(const std::array<byte, 256>& table, ConstBuffer& in, Buffer& out) {
    uint32_t count = in.UnreadLength() < out.UnusedLength() ? in.UnreadLength() : out.UnusedLength();
    const byte* from = in.Current();
    byte* to = out.Current();
    for (uint32_t i = 0; i < count; ++i) to[i] = table[from[i]];
    in.Advance(count);
    out.Advance(count);
}

int32_t CompareMapped(const std::array<byte, 256>& table, ConstData a, ConstData b) {
    uint32_t shorter = a.Length() < b.Length() ? a.Length() : b.Length();
    for (uint32_t i = 0; i < shorter; ++i) {
        int32_t difference = static_cast<int32_t>(table[a[i]]) - static_cast<int32_t>(table[b[i]]);
        if (difference != 0) return difference;
    }
    if (a.Length() == b.Length()) return 0;
    return a.Length() > b.Length() ? 1 : -1;
}

}  // namespace

const ByteSet& Printable() {
    static ProcessWide<const ByteSet> set{ByteSet::Range('!', '~')};
    return *set;
}
const ByteSet& Unprintable() {
    static ProcessWide<const ByteSet> set{~Printable()};
    return *set;
}
const ByteSet& PlainText() {
    static ProcessWide<const ByteSet> set{ByteSet::Range(' ', '~')};
    return *set;
}
const ByteSet& Control() {
    static ProcessWide<const ByteSet> set{ByteSet::Range(0, 31).Add(127)};
    return *set;
}
const ByteSet& High() {
    static ProcessWide<const ByteSet> set{ByteSet::Range(128, 255)};
    return *set;
}
const ByteSet& Low() {
    static ProcessWide<const ByteSet> set{ByteSet::Range(0, 127)};
    return *set;
}
const ByteSet& WhiteSpace() {
    static ProcessWide<const ByteSet> set{ByteSet(ConstData("\t\n\r "))};
    return *set;
}
const ByteSet& LinearWhiteSpace() {
    static ProcessWide<const ByteSet> set{ByteSet(ConstData("\t "))};
    return *set;
}
const ByteSet& Alphabetic() {
    static ProcessWide<const ByteSet> set{Letters()};
    return *set;
}
const ByteSet& Numeric() {
    static ProcessWide<const ByteSet> set{Digits()};
    return *set;
}
const ByteSet& Alphanumeric() {
    static ProcessWide<const ByteSet> set{Letters() | Digits()};
    return *set;
}
const ByteSet& Punctuation() {
    static ProcessWide<const ByteSet> set{Printable() - Letters() - Digits()};
    return *set;
}
const ByteSet& HexDigits() {
    static ProcessWide<const ByteSet> set{Digits() | ByteSet::Range('A', 'F') | ByteSet::Range('a', 'f')};
    return *set;
}
const ByteSet& Alphabetic_() {
    static ProcessWide<const ByteSet> set{Letters().Add('_')};
    return *set;
}
const ByteSet& Alphanumeric_() {
    static ProcessWide<const ByteSet> set{(Letters() | Digits()).Add('_')};
    return *set;
}
const ByteSet& LowercaseAlphabet() {
    static ProcessWide<const ByteSet> set{ByteSet::Range('a', 'z')};
    return *set;
}
const ByteSet& UppercaseAlphabet() {
    static ProcessWide<const ByteSet> set{ByteSet::Range('A', 'Z')};
    return *set;
}

bool CheckCaseTables() {
    for (uint32_t b = 0; b < 256; ++b) {
        bool upper = b >= 'A' && b <= 'Z';
        bool lower = b >= 'a' && b <= 'z';
        uint32_t lowered = upper ? b + cDistanceToLowerCase : b;
        uint32_t raised = lower ? b - cDistanceToLowerCase : b;
        if (cLoweringTable[b] != lowered || cRaisingTable[b] != raised) return false;
    }
    return true;
}

bool CaseTablesAreCorrect() {
    static const bool correct = CheckCaseTables();
    return correct;
}

void CaseLoweringFilter::operator()(ConstBuffer& in, Buffer& out) { MapCursors(cLoweringTable, in, out); }
void CaseRaisingFilter::operator()(ConstBuffer& in, Buffer& out) { MapCursors(cRaisingTable, in, out); }

CaseLoweringFilter& LowerCase() {
    static ProcessWide<CaseLoweringFilter> filter;
    return *filter;
}
CaseRaisingFilter& RaiseCase() {
    static ProcessWide<CaseRaisingFilter> filter;
    return *filter;
}

void LowerCase(ConstData from, Data to) { MapInto(cLoweringTable, from, to); }
void RaiseCase(ConstData from, Data to) { MapInto(cRaisingTable, from, to); }
void LowerCase(ConstBuffer& in, Buffer& out) { MapCursors(cLoweringTable, in, out); }
void RaiseCase(ConstBuffer& in, Buffer& out) { MapCursors(cRaisingTable, in, out); }

bool IsLowercase(ConstData text) {
    for (uint32_t i = 0; i < text.Length(); ++i)
        if (UppercaseAlphabet().Contains(text[i])) return false;
    return true;
}

bool IsUppercase(ConstData text) {
    for (uint32_t i = 0; i < text.Length(); ++i)
        if (LowercaseAlphabet().Contains(text[i])) return false;
    return true;
}

bool EqualIgnoringCase(ConstData a, ConstData b) {
    if (a.Length() != b.Length()) return false;
    for (uint32_t i = 0; i < a.Length(); ++i)
        if (cLoweringTable[a[i]] != cLoweringTable[b[i]]) return false;
    return true;
}

int32_t CompareLowercase(ConstData a, ConstData b) { return CompareMapped(cLoweringTable, a, b); }
int32_t CompareUppercase(ConstData a, ConstData b) { return CompareMapped(cRaisingTable, a, b); }

}  // namespace Ascii
