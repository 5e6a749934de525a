#include "formats/mime/QuotedPrintableLineMaker.h"

#include "foundation/bytes/Ascii.h"

namespace {

bool IsBlank(byte b) { return b == ' ' || b == '\t'; }
bool IsHex(byte b) { return Ascii::HexDigits()[b]; }
byte HexPair(byte high, byte low) { return static_cast<byte>(Ascii::HexDigitValue(high) << 4 | Ascii::HexDigitValue(low)); }

// Collects decoded bytes and hands them on in pieces.
class Output {
public:
    explicit Output(LineReceiver& downstream) : m_downstream(downstream) {}
    void Put(byte b) {
        if (m_length == sizeof(m_area)) Flush();
        m_area[m_length++] = b;
    }
    void Flush() {
        if (m_length == 0) return;
        const uint32_t length = m_length;
        m_length = 0;
        m_downstream.Receive(ConstData(m_area, length));
    }

private:
    LineReceiver& m_downstream;
    byte m_area[256];
    uint32_t m_length = 0;
};

}  // namespace

void QuotedPrintableLineMaker::Start(uint32_t position) {
    m_partialLength = 0;
    m_whiteLength = 0;
    m_blankRun = 0;
    m_downstream->Start(position);
}

void QuotedPrintableLineMaker::PassPartialLiterally() {
    if (m_partialLength == 0) return;
    const uint32_t length = m_partialLength;
    m_partialLength = 0;
    m_downstream->Receive(ConstData(m_partial, length));
}

void QuotedPrintableLineMaker::Receive(ConstData text) {
    uint32_t n = text.Length();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    if (n > 0) {
        if (m_whiteLength > 0) {
            PassPartialLiterally();
            const uint32_t held = m_whiteLength < cMaxHeldWhiteSpace ? m_whiteLength : cMaxHeldWhiteSpace;
            m_blankRun = m_whiteLength;
            m_whiteLength = 0;
            if (m_blankRun > cMaxHeldWhiteSpace) throw QuotedPrintableWhiteSpaceTooLong();
            m_downstream->Receive(ConstData(m_white, held));
        }
        Decode(text.Sub(0, n));
    }
    for (uint32_t i = n; i < text.Length(); ++i) {
        if (m_whiteLength < cMaxHeldWhiteSpace) m_white[m_whiteLength] = text[i];
        ++m_whiteLength;
    }
}

void QuotedPrintableLineMaker::Decode(ConstData text) {
    Output out(*m_downstream);
    uint32_t i = 0;
    const uint32_t length = text.Length();
    if (m_partialLength > 0) {
        while (m_partialLength < 3 && i < length && IsHex(text[i])) m_partial[m_partialLength++] = text[i++];
        if (i == length && m_partialLength < 3) return;  // still incomplete: wait for the next piece
        if (m_partialLength == 3) {
            m_partialLength = 0;
            out.Put(HexPair(m_partial[1], m_partial[2]));
        } else {
            out.Flush();
            PassPartialLiterally();
        }
    }
    // A code cut off by the end of the piece waits for the next one.
    uint32_t end = length;
    if (end > i && text[end - 1] == '=') {
        end -= 1;
    } else if (end >= i + 2 && text[end - 2] == '=' && IsHex(text[end - 1])) {
        end -= 2;
    }
    while (i < end) {
        const byte c = text[i];
        if (IsBlank(c)) {
            ++m_blankRun;
            out.Put(c);
            ++i;
            continue;
        }
        if (m_blankRun > cMaxHeldWhiteSpace) throw QuotedPrintableWhiteSpaceTooLong();
        m_blankRun = 0;
        if (c == '=' && i + 2 < end && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out.Put(HexPair(text[i + 1], text[i + 2]));
            i += 3;
            continue;
        }
        out.Put(c);
        ++i;
    }
    out.Flush();
    if (end == length) return;
    // The held code is text after the blanks too.
    if (m_blankRun > cMaxHeldWhiteSpace) throw QuotedPrintableWhiteSpaceTooLong();
    m_blankRun = 0;
    for (uint32_t k = end; k < length; ++k) m_partial[m_partialLength++] = text[k];
}

void QuotedPrintableLineMaker::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    m_whiteLength = 0;
    m_blankRun = 0;
    if (m_partialLength == 1) {
        // A soft line break: the line goes on in the next one.
        m_partialLength = 0;
        return;
    }
    PassPartialLiterally();
    m_downstream->ReceiveLineBreak(lineBreak);
}

void QuotedPrintableLineMaker::ReceiveEnd(uint32_t position) {
    PassPartialLiterally();
    m_downstream->ReceiveEnd(position);
}
