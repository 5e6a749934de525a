/*
 * Receive continues at the buffer's cursor on each call; once ReceiveEnd has run, Start and
 * Receive do nothing.
 */
#include "foundation/streams/BufferFiller.h"

void BufferFiller::Start() {
    if (m_buffer) m_buffer->Rewind();
}

void BufferFiller::Receive(ConstData data) {
    if (!m_buffer) return;
    DataFilter& filter = m_filter ? *m_filter : DataFilter::copy;
    filter(data, *m_buffer);
}

void BufferFiller::ReceiveEnd() {
    m_buffer = nullptr;
    m_filter = nullptr;
}
