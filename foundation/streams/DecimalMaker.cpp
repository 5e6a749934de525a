/*
 * Folds each digit into a running value kept between chunks; the first bad byte or overflow
 * latches a failure, and further input is ignored until Start.
 */
#include "foundation/streams/DecimalMaker.h"

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/Overflow.h"

template <typename T>
void DecimalMaker<T>::Start() {
    m_sawDigit = false;
    m_failed = false;
    m_value = 0;
}

template <typename T>
void DecimalMaker<T>::Receive(ConstData data) {
    const ByteSet& skipped = Ascii::LinearWhiteSpace();
    for (uint32_t i = 0; i < data.Length() && !m_failed; ++i) {
        const byte b = data[i];
        if (skipped.Contains(b)) continue;
        if (b < '0' || b > '9') {
            m_failed = true;
            return;
        }
        const T digit = b - '0';
        m_sawDigit = true;
        // Both checks come before the arithmetic because unsigned overflow wraps silently: with 32
        // bits, 429496729 followed by '6' passes the first and fails the second.
        if (!CanMultiply<T>(m_value, 10) || !CanAdd<T>(m_value * 10, digit)) {
            m_failed = true;
            return;
        }
        m_value = m_value * 10 + digit;
    }
}

template <typename T>
void DecimalMaker<T>::ReceiveEnd() {
    if (m_target && m_sawDigit && !m_failed) *m_target = m_value;
}

template class DecimalMaker<uint32_t>;
template class DecimalMaker<uint64_t>;
