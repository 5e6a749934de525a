/*
 * Pairs up hexadecimal digits into bytes, keeping an unpaired first digit in m_pending across
 * calls.
 */
#include "formats/mime/HexDecoder.h"

#include "foundation/bytes/Ascii.h"

byte HexDecoder::Decode(byte high, byte low) {
    // '4' and 'F' give 4 << 4 | 15, which is 0x4F.
    return static_cast<byte>(Ascii::HexDigitValue(high) << 4 | Ascii::HexDigitValue(low));
}

byte HexDecoder::GetFiltered(ConstBuffer& in, const ByteSet& set) {
    while (!in.Exhausted()) {
        const byte b = in.ReadByte();
        if (set[b]) return b;
    }
    // 0 can mean "none" because the digit '0' is byte 0x30.
    return 0;
}

void HexDecoder::operator()(ConstBuffer& in, Buffer& out) {
    const ByteSet& digits = Ascii::HexDigits();
    bool wrote = false;
    if (m_pending == 0) m_pending = GetFiltered(in, digits);
    while (m_pending != 0) {
        const byte* before = in.Current();
        const byte second = GetFiltered(in, digits);
        if (second == 0) return;  // the first digit waits for the next input
        if (out.Exhausted()) {
            if (!wrote) throw DataOverflow();
            // Only the second digit is given back; the first stays in m_pending, so the next call
            // completes the same pair.
            in.SetCurrent(before);  // the pair is decoded in the next step
            return;
        }
        out << Decode(m_pending, second);
        wrote = true;
        m_pending = GetFiltered(in, digits);
    }
}
