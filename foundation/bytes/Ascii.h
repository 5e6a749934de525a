// ASCII character classes, case folding, case-insensitive comparison and
// hexadecimal digits. Case handling is ASCII only: bytes 128 to 255 are never
// changed and never equal to a byte of another value. The named sets, the two
// shared case filters and the case-table check are built once on first use
// and read-only afterwards, so any thread may use them; everything else is a
// pure function of its arguments.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/bytes/ByteSet.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/DataFilter.h"

namespace Ascii {

// ---- character classes ----------------------------------------------------
const ByteSet& Printable();          // 33 to 126; not the space
const ByteSet& Unprintable();        // 0 to 32 and 127 to 255
const ByteSet& PlainText();          // 32 to 126; no tab, CR or LF
const ByteSet& Control();            // 0 to 31 and 127
const ByteSet& High();               // 128 to 255
const ByteSet& Low();                // 0 to 127
const ByteSet& WhiteSpace();         // tab, LF, CR, space; not 11 or 12
const ByteSet& LinearWhiteSpace();   // tab and space
const ByteSet& Alphabetic();         // 'A' to 'Z', 'a' to 'z'
const ByteSet& Numeric();            // '0' to '9'
const ByteSet& Alphanumeric();       // letters and digits
const ByteSet& Punctuation();        // printable bytes that are neither letter nor digit
const ByteSet& HexDigits();          // '0' to '9', 'A' to 'F', 'a' to 'f'
const ByteSet& Alphabetic_();        // letters and '_'
const ByteSet& Alphanumeric_();      // letters, digits and '_'
const ByteSet& LowercaseAlphabet();  // 'a' to 'z'
const ByteSet& UppercaseAlphabet();  // 'A' to 'Z'

// ---- case tables ----------------------------------------------------------
namespace detail {
constexpr std::array<byte, 256> MakeCaseTable(byte first, byte last, int shift) {
    std::array<byte, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = static_cast<byte>(b >= first && b <= last ? b + shift : b);
    return table;
}
}  // namespace detail

// 'A' to 'Z' to 'a' to 'z', every other byte to itself.
inline constexpr std::array<byte, 256> cLoweringTable = detail::MakeCaseTable('A', 'Z', 'a' - 'A');
// 'a' to 'z' to 'A' to 'Z', every other byte to itself.
inline constexpr std::array<byte, 256> cRaisingTable = detail::MakeCaseTable('a', 'z', 'A' - 'a');

constexpr byte ToLowerCase(byte b) { return cLoweringTable[b]; }
constexpr byte ToUpperCase(byte b) { return cRaisingTable[b]; }

// True when both tables hold exactly that mapping, entry by entry.
bool CheckCaseTables();
// CheckCaseTables run once, on the first call; later calls return its result.
bool CaseTablesAreCorrect();

// ---- case folding ---------------------------------------------------------
// Stateless filters: the cursor forms of LowerCase and RaiseCase below.
class CaseLoweringFilter : public DataFilter {
public:
    using DataFilter::operator();
    void operator()(ConstBuffer& in, Buffer& out) override;
};

class CaseRaisingFilter : public DataFilter {
public:
    using DataFilter::operator();
    void operator()(ConstBuffer& in, Buffer& out) override;
};

// The process's one instance of each filter, made on first use.
CaseLoweringFilter& LowerCase();
CaseRaisingFilter& RaiseCase();

// Writes the mapped from[i] into to[i] in order. When to is shorter than
// from, the bytes that fit are written and then DataOverflow is thrown. Bytes
// of to beyond the length of from are left alone.
void LowerCase(ConstData from, Data to);
void RaiseCase(ConstData from, Data to);

// Maps min(in's unread bytes, out's room) bytes and advances both cursors by
// that count; never throws.
void LowerCase(ConstBuffer& in, Buffer& out);
void RaiseCase(ConstBuffer& in, Buffer& out);

// True when no byte is an upper-case (IsLowercase) or lower-case
// (IsUppercase) letter; both true for an empty span.
bool IsLowercase(ConstData text);
bool IsUppercase(ConstData text);

// ---- comparison -----------------------------------------------------------
// False when the lengths differ; else every pair equal after lowering.
bool EqualIgnoringCase(ConstData a, ConstData b);
// At the first position (within the shorter length) where the lowered bytes
// differ: lowered a[i] minus lowered b[i], the byte difference itself. When
// one is a prefix of the other: 1 when a is longer, -1 when b is longer, else
// 0. So '_' sorts before the letters here ('_' vs 'a' is -2) ...
int32_t CompareLowercase(ConstData a, ConstData b);
// ... and after them here ('_' vs 'A' is 30): the same with raised bytes.
int32_t CompareUppercase(ConstData a, ConstData b);

// ---- hexadecimal digits ---------------------------------------------------
// The value of a hexadecimal digit of either case. No test is made: callers
// check membership in HexDigits() first; other bytes give meaningless values.
inline uint32_t HexDigitValue(byte c) { return c < 58 ? c - 48u : (c | 32u) - 87u; }
// The lower-case digit of v (0 to 15).
inline char HexDigit(uint32_t v) { return static_cast<char>(v < 10 ? '0' + v : 'a' + v - 10); }

}  // namespace Ascii
