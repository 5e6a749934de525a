// MessageMaker: the MIME message reader. A LineReceiver (fed by a LineMaker,
// or by a multipart splitter for a nested part) that splits the lines of one
// RFC 822 message into header fields and a body for a MessageReceiver: the
// header through its HeaderMaker, then, after the first empty line, every
// line to the line receiver that StartBody returns. The empty line belongs
// to neither; a message without one reports an empty body at its end. A
// maker can be reused: each Start rebinds and resets the header maker. It
// never owns its receiver. Nothing is allocated. One thread at a time; what
// receivers throw passes out and ends the parse.
//   LineMaker lines;
//   StartReceiveAndEnd(lines(maker(receiver)), messageBytes);
#pragma once

#include <cstdint>

#include "foundation/streams/LineReceiver.h"
#include "formats/mime/HeaderMaker.h"
#include "formats/mime/MessageReceiver.h"

class MessageMaker : public LineReceiver {
public:
    MessageMaker() = default;
    explicit MessageMaker(MessageReceiver& receiver) : m_receiver(&receiver) {}
    MessageMaker(const MessageMaker&) = delete;
    MessageMaker& operator=(const MessageMaker&) = delete;

    LineReceiver& operator()(MessageReceiver& receiver) {
        m_receiver = &receiver;
        return *this;
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    // The header line by line, the body's lines as one run.
    void ReceiveLines(ConstData lines, uint32_t position) override;
    void ReceiveEnd(uint32_t position) override;

private:
    MessageReceiver* m_receiver = &MessageReceiver::ignore;
    HeaderMaker m_header;
    bool m_atLineStart = true;
    bool m_inHeader = true;
    LineReceiver* m_current = &m_header;
};
