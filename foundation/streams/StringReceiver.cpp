/*
 * Gathers pushed chunks in a string held by pointer, which must outlive their delivery.
 */
#include "foundation/streams/StringReceiver.h"

void StringReceiver::Start() {
    if (m_target) m_target->clear();
}

void StringReceiver::Receive(ConstData data) {
    if (!m_target || data.IsEmpty()) return;
    m_target->append(data.Chars(), data.Length());
}
