#include "foundation/Uint64Maker.h"

#include "foundation/Ascii.h"
#include "foundation/Overflow.h"

void Uint64Maker::Start() {
    m_sawDigit = false;
    m_failed = false;
    m_value = 0;
}

void Uint64Maker::Receive(ConstData data) {
    const ByteSet& skipped = Ascii::LinearWhiteSpace();
    for (uint32_t i = 0; i < data.Length() && !m_failed; ++i) {
        const byte b = data[i];
        if (skipped.Contains(b)) continue;
        if (b < '0' || b > '9') {
            m_failed = true;
            return;
        }
        const uint64_t digit = b - '0';
        m_sawDigit = true;
        if (!CanMultiply<uint64_t>(m_value, 10) || !CanAdd<uint64_t>(m_value * 10, digit)) {
            m_failed = true;
            return;
        }
        m_value = m_value * 10 + digit;
    }
}

void Uint64Maker::ReceiveEnd() {
    if (m_target && m_sawDigit && !m_failed) *m_target = m_value;
}
