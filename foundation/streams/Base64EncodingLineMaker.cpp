#include "foundation/streams/Base64EncodingLineMaker.h"

void Base64EncodingLineMaker::Start() {
    m_encoder.Reset();
    m_cursor.Rewind();
    m_position = 0;
    m_output->Start(0);
}

void Base64EncodingLineMaker::PassLine() {
    m_position += m_cursor.UsedLength();
    m_output->Receive(m_cursor.Used());
    m_output->ReceiveLineBreak(Range<uint32_t>{m_position, m_position});
    m_cursor.Rewind();
}

void Base64EncodingLineMaker::Receive(ConstData data) {
    ConstBuffer in(data);
    do {
        m_encoder(in, m_cursor);
        if (m_cursor.Exhausted()) PassLine();
    } while (!in.Exhausted());
}

void Base64EncodingLineMaker::ReceiveEnd() {
    // A full area was passed on by Receive, and the fill completes a group of
    // four, so the last characters always fit.
    m_encoder.Flush(m_cursor);
    PassLine();
    m_output->ReceiveEnd(m_position);
}
