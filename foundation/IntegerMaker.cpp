#include "foundation/IntegerMaker.h"

#include "foundation/Ascii.h"
#include "foundation/Overflow.h"

void IntegerMaker::Start() {
    m_sawDigit = false;
    m_failed = false;
    m_value = 0;
}

void IntegerMaker::Receive(ConstData data) {
    const ByteSet& skipped = Ascii::LinearWhiteSpace();
    for (uint32_t i = 0; i < data.Length() && !m_failed; ++i) {
        const byte b = data[i];
        if (skipped.Contains(b)) continue;
        if (b < '0' || b > '9') {
            m_failed = true;
            return;
        }
        const uint32_t digit = b - '0';
        m_sawDigit = true;
        if (!CanMultiply<uint32_t>(m_value, 10) || !CanAdd<uint32_t>(m_value * 10, digit)) {
            m_failed = true;
            return;
        }
        m_value = m_value * 10 + digit;
    }
}

void IntegerMaker::ReceiveEnd() {
    if (m_target && m_sawDigit && !m_failed) *m_target = m_value;
}
