/*
 * Decodes percent escapes as a state machine that can stop at any byte and resume in the next
 * call. The state and one held digit carry an unfinished escape across calls, and Flush writes it
 * out literally once the input has ended.
 */
#include "foundation/streams/URLDecoder.h"

#include "foundation/bytes/Ascii.h"

void URLDecoder::operator()(ConstBuffer& in, Buffer& out) {
    for (;;) {
        // Each pass writes at most one byte, so this single check covers every write below.
        if (out.Exhausted()) return;
        if (m_state == cDigitDue) {
            out << m_digit;
            m_state = cPlain;
            continue;
        }
        if (in.Exhausted()) return;
        const byte b = *in.Current();
        const bool isHex = Ascii::HexDigits().Contains(b);
        switch (m_state) {
            case cPlain:
                in.Advance(1);
                if (b == '%') {
                    m_state = cPercentRead;
                } else {
                    out << b;
                }
                break;
            case cPercentRead:
                if (isHex) {
                    in.Advance(1);
                    m_digit = b;
                    m_state = cDigitRead;
                    break;
                }
                // Not an escape: the '%' is literal and b is read again as plain text.
                out << static_cast<byte>('%');
                // b is not consumed, so in "%%41" the second '%' still opens an escape and the
                // result is "%A".
                m_state = cPlain;
                break;
            case cDigitRead:
                if (isHex) {
                    in.Advance(1);
                    out << static_cast<byte>(Ascii::HexDigitValue(m_digit) << 4 | Ascii::HexDigitValue(b));
                    m_state = cPlain;
                    break;
                }
                // '%' and the digit are literal; b is read again after them.
                out << static_cast<byte>('%');
                // "%4G" writes '%' here, '4' on the next pass, then reads G as plain.
                m_state = cDigitDue;
                break;
        }
    }
}

void URLDecoder::Flush(Buffer& out) {
    if (m_state == cPercentRead || m_state == cDigitRead) {
        if (out.Exhausted()) return;
        out << static_cast<byte>('%');
        // With room for one byte, a held "%4" leaves '4' due for the next Flush.
        m_state = m_state == cPercentRead ? cPlain : cDigitDue;
    }
    if (m_state == cDigitDue && !out.Exhausted()) {
        out << m_digit;
        m_state = cPlain;
    }
}
