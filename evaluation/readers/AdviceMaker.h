// AdviceMaker: the front end that turns the raw bytes of a content file into
// lines and messages for a DigestReceiver: StartFile, any number of
// Receive, EndFile. Offsets the receiver sees count from the first byte
// received after StartFile. Does not own the receiver; main thread. What the
// MIME readers and the receiver throw passes out.
#pragma once

#include "evaluation/readers/DigestReceiver.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"

class AdviceMaker {
public:
    explicit AdviceMaker(DigestReceiver& receiver) : m_receiver(receiver), m_messages(receiver), m_lines(m_messages) {}
    AdviceMaker(const AdviceMaker&) = delete;
    AdviceMaker& operator=(const AdviceMaker&) = delete;

    // The receiver is reset, the line maker started.
    void StartFile();
    void Receive(ConstData data) { m_lines.Receive(data); }
    // The last line and the message end; then the receiver is reset.
    void EndFile();

private:
    DigestReceiver& m_receiver;
    MessageMaker m_messages;
    LineMaker m_lines;
};
