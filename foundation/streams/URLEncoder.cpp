/*
 * Percent-encodes bytes outside a keep set and supplies ready-made sets for the parts of a URL.
 * The filter call and Flush share WritePending, which alone writes the digits of an escape, so one
 * cut off by a full output resumes at the right digit.
 */
#include "foundation/streams/URLEncoder.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/lifetime/ProcessWide.h"

// The first step falls through to the second, so both digits go out in one call if there is room.
// Byte 0x2F with room for two writes "%2" and leaves 'f' due.
void URLEncoder::WritePending(Buffer& out) {
    if (m_state == cHighDigitDue && !out.Exhausted()) {
        out << static_cast<byte>(Ascii::HexDigit(m_escaping >> 4));
        m_state = cLowDigitDue;
    }
    if (m_state == cLowDigitDue && !out.Exhausted()) {
        out << static_cast<byte>(Ascii::HexDigit(m_escaping & 0x0F));
        m_state = cNothingDue;
    }
}

void URLEncoder::operator()(ConstBuffer& in, Buffer& out) {
    WritePending(out);
    // The output is full here; reading on would overwrite m_escaping before its digits are out.
    if (m_state != cNothingDue) return;
    while (!in.Exhausted() && !out.Exhausted()) {
        const byte b = in.ReadByte();
        if (m_keep.Contains(b)) {
            out << b;
            continue;
        }
        out << static_cast<byte>('%');
        m_escaping = b;
        m_state = cHighDigitDue;
        // Digits stay due only when the output is full, which also ends the loop.
        WritePending(out);
    }
}

void URLEncoder::Flush(Buffer& out) { WritePending(out); }

// With Unreserved, "a b" gives 1 + 3 + 1 = 5.
uint64_t URLEncoder::EncodedLength(ConstData data, const ByteSet& keep) {
    static constexpr uint64_t cEscapeLength = 3;  // '%' and two digits
    uint64_t length = 0;
    for (uint32_t i = 0; i < data.Length(); ++i) length += keep.Contains(data[i]) ? 1 : cEscapeLength;
    return length;
}

// What follows a '%' is not examined, and empty data gives true.
bool URLEncoder::IsEncoded(ConstData data, const ByteSet& keep) {
    for (uint32_t i = 0; i < data.Length(); ++i) {
        if (!keep.Contains(data[i]) && data[i] != '%') return false;
    }
    return true;
}

namespace {

ByteSet AlphanumericAnd(const char* others) { return Ascii::Alphanumeric() | ByteSet(ConstData(others)); }

}  // namespace

const ByteSet& URLEncoder::Unreserved() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!'()*-._~")};
    return *set;
}

const ByteSet& URLEncoder::PChar() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-.:=@_~")};
    return *set;
}

const ByteSet& URLEncoder::PCharNoColon() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-.=@_~")};
    return *set;
}

const ByteSet& URLEncoder::UricNoSlash() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-.:;=?@_~")};
    return *set;
}

const ByteSet& URLEncoder::Uric() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-./:;=?@_~")};
    return *set;
}

const ByteSet& URLEncoder::Regname() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-.:;=@_~")};
    return *set;
}

const ByteSet& URLEncoder::UserInfo() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-.:;=_~")};
    return *set;
}

const ByteSet& URLEncoder::RelSegment() {
    static ProcessWide<const ByteSet> set{AlphanumericAnd("!$&'()*+,-.;=@_~")};
    return *set;
}

const ByteSet& URLEncoder::RelPChar() { return PCharNoColon(); }

// Keeping '%' leaves escapes already in the text alone: "a%20b c" becomes "a%20b%20c", not
// "a%2520b%20c".
const ByteSet& URLEncoder::RelSegmentPlusPercent() {
    static ProcessWide<const ByteSet> set{RelSegment() | ByteSet(ConstData("%"))};
    return *set;
}

const ByteSet& URLEncoder::RelPCharPlusPercent() {
    static ProcessWide<const ByteSet> set{RelPChar() | ByteSet(ConstData("%"))};
    return *set;
}

const ByteSet& URLEncoder::PlainTextNoPercent() {
    // Unlike the other sets, this one keeps the space, the quote and '#'.
    static ProcessWide<const ByteSet> set{ByteSet::Range(0x20, 0x7E).Remove('%')};
    return *set;
}
