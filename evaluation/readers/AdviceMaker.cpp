/*
 * Resets the receiver before the first line and after the last.
 */
#include "evaluation/readers/AdviceMaker.h"

void AdviceMaker::StartFile() {
    m_receiver.Reset();
    m_lines.Start();
}

void AdviceMaker::EndFile() {
    m_lines.ReceiveEnd();
    m_receiver.Reset();
}
