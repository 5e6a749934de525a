/*
 * Passes lines on to m_current, which is the header maker until the first empty line and the
 * receiver's body reader afterwards. The flags m_inHeader and m_atLineStart together recognise
 * that line.
 */
#include "formats/mime/MessageMaker.h"

#include "foundation/streams/LineCutter.h"

void MessageMaker::Start(uint32_t position) {
    m_header(*m_receiver);
    m_inHeader = true;
    m_atLineStart = true;
    m_current = &m_header;
    m_receiver->Start(position);
    m_header.Start(position);
}

void MessageMaker::Receive(ConstData text) {
    // An empty piece must not clear m_atLineStart, or the empty line after it would go unnoticed.
    if (text.IsEmpty()) return;
    m_current->Receive(text);
    m_atLineStart = false;
}

void MessageMaker::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    // In "A: b\r\n\r\nhi" from position 0, the second break spans 6 to 8: the header ends at 6,
    // the body starts at 8.
    if (m_atLineStart && m_inHeader) {
        // The empty line: the header ends before it, the body after it.
        m_header.ReceiveEnd(lineBreak.begin);
        m_inHeader = false;
        m_current = &m_receiver->StartBody(lineBreak.end);
        m_current->Start(lineBreak.end);
    } else {
        m_current->ReceiveLineBreak(lineBreak);
    }
    m_atLineStart = true;
}

void MessageMaker::ReceiveLines(ConstData lines, uint32_t position) {
    // Cutting a line calls back into this object, which may clear m_inHeader and end the loop.
    while (m_inHeader && !lines.IsEmpty()) {
        const uint32_t used = LineCutter::CutOneLine(lines, position, *this);
        position += used;
        lines = lines.From(used);
    }
    if (lines.IsEmpty()) return;
    m_current->ReceiveLines(lines, position);
    m_atLineStart = true;
}

void MessageMaker::ReceiveEnd(uint32_t position) {
    m_current->ReceiveEnd(position);
    if (m_inHeader) {
        // No empty line: every message still reports a body, an empty one.
        m_inHeader = false;
        LineReceiver& body = m_receiver->StartBody(position);
        body.Start(position);
        body.ReceiveEnd(position);
    }
    m_receiver->ReceiveEnd(position);
}
