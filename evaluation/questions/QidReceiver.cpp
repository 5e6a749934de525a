/*
 * Forwards each call to the Qider, while m_atLineStart records whether anything was received since
 * the last break, so that ReceiveEnd adds a break only when one is missing.
 */
#include "evaluation/questions/QidReceiver.h"

void QidReceiver::Start(uint32_t position) {
    m_target = &m_qider;
    m_atLineStart = true;
    m_qider.Start(position);
}

void QidReceiver::Receive(ConstData bytes) {
    m_target->Receive(bytes);
    m_atLineStart = false;
}

void QidReceiver::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    m_target->ReceiveLineBreak(lineBreak);
    m_atLineStart = true;
}

void QidReceiver::ReceiveEnd(uint32_t position) {
    if (!m_atLineStart) ReceiveLineBreak(Range<uint32_t>{});
    m_target->ReceiveEnd(position);
}
