/*
 * Forwards line events to a byte receiver, dropping their positions.
 */
#include "foundation/streams/LineFlattener.h"

void LineFlattener::Start(uint32_t) { m_output->Start(); }

void LineFlattener::Receive(ConstData text) { m_output->Receive(text); }

void LineFlattener::ReceiveLineBreak(Range<uint32_t>) { m_output->Receive(m_lineBreak); }

void LineFlattener::ReceiveEnd(uint32_t) {
    DataReceiver* output = m_output;
    // Unbinds before the call, so the output is forgotten even if its ReceiveEnd throws.
    m_output = &DataReceiver::ignore;
    output->ReceiveEnd();
}
