#include "formats/mime/QDecodingDataMaker.h"

#include "foundation/bytes/Ascii.h"

namespace {

bool IsHex(byte b) { return Ascii::HexDigits()[b]; }
byte HexPair(byte high, byte low) { return static_cast<byte>(Ascii::HexDigitValue(high) << 4 | Ascii::HexDigitValue(low)); }

const byte cSpace = ' ';

}  // namespace

void QDecodingDataMaker::Start() {
    m_partialLength = 0;
    m_downstream->Start();
}

void QDecodingDataMaker::PassPartialLiterally() {
    if (m_partialLength == 0) return;
    const uint32_t length = m_partialLength;
    m_partialLength = 0;
    m_downstream->Receive(ConstData(m_partial, length));
}

void QDecodingDataMaker::Receive(ConstData data) {
    uint32_t i = 0;
    const uint32_t length = data.Length();
    if (m_partialLength > 0) {
        while (m_partialLength < 3 && i < length && IsHex(data[i])) m_partial[m_partialLength++] = data[i++];
        if (i == length && m_partialLength < 3) return;
        if (m_partialLength == 3) {
            m_partialLength = 0;
            const byte decoded = HexPair(m_partial[1], m_partial[2]);
            m_downstream->Receive(ConstData(&decoded, 1u));
        } else {
            PassPartialLiterally();
        }
    }
    uint32_t end = length;
    if (end > i && data[end - 1] == '=') {
        end -= 1;
    } else if (end >= i + 2 && data[end - 2] == '=' && IsHex(data[end - 1])) {
        end -= 2;
    }
    uint32_t runStart = i;
    while (i < end) {
        const byte c = data[i];
        if (c == '_') {
            if (i > runStart) m_downstream->Receive(data.Sub(runStart, i));
            m_downstream->Receive(ConstData(&cSpace, 1u));
            runStart = ++i;
            continue;
        }
        if (c == '=' && i + 2 < end && IsHex(data[i + 1]) && IsHex(data[i + 2])) {
            if (i > runStart) m_downstream->Receive(data.Sub(runStart, i));
            const byte decoded = HexPair(data[i + 1], data[i + 2]);
            m_downstream->Receive(ConstData(&decoded, 1u));
            i += 3;
            runStart = i;
            continue;
        }
        ++i;
    }
    if (end > runStart) m_downstream->Receive(data.Sub(runStart, end));
    for (uint32_t k = end; k < length; ++k) m_partial[m_partialLength++] = data[k];
}

void QDecodingDataMaker::ReceiveEnd() {
    PassPartialLiterally();
    m_downstream->ReceiveEnd();
}
