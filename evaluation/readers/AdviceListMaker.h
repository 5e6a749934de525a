// AdviceListMaker: the front end that turns the raw bytes of a content file
// into lines and messages for an AdviceListReceiver: StartFile (or Start for
// the file already bound), any number of Receive, End (which commits and
// releases the receiver). Does not own the receiver; main thread. What the
// MIME readers and the receiver throw passes out.
#pragma once

#include "evaluation/content/AdviceListReceiver.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/streams/LineMaker.h"
#include "formats/mime/MessageMaker.h"

class MessageFile;

class AdviceListMaker {
public:
    explicit AdviceListMaker(AdviceListReceiver& receiver)
        : m_receiver(receiver), m_messages(receiver), m_lines(m_messages) {}
    AdviceListMaker(const AdviceListMaker&) = delete;
    AdviceListMaker& operator=(const AdviceListMaker&) = delete;

    // The receiver is reset (its first handle taken from the index), the
    // line maker started.
    void Start();
    void Receive(ConstData data) { m_lines.Receive(data); }
    // The last line and message end; the receiver commits, then is released.
    void End();
    void ReleaseAll() { m_receiver.ReleaseAll(); }
    // Binds the receiver to the file, starts, and lets the receiver prepare
    // its optimizations.
    void StartFile(MessageFile& file);
    void Reset() { m_receiver.Reset(); }

    AdviceListReceiver& Receiver() const { return m_receiver; }

private:
    AdviceListReceiver& m_receiver;
    MessageMaker m_messages;
    LineMaker m_lines;
};
