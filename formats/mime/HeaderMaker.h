// HeaderMaker: the header part of the MIME message reader. A LineReceiver fed
// the header lines of one message; it finds each field name (up to the first
// ':'), lower-cases it, strips the blanks that begin the value, joins
// continuation lines (a line that begins with a space or tab) with one space
// in place of each fold, and reports the fields to a MessageReceiver. Names
// are collected in a 48-byte buffer inside the object; values stream
// straight through to the field's receiver, so nothing is allocated or
// copied. A name of 48 bytes or more cannot be a field this system reads: the
// field is skipped whole, with its continuation lines. A line without ':' is
// skipped the same way. The reader raises nothing itself; what receivers
// throw passes out. Owned by its MessageMaker; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/bytes/Range.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/streams/LineReceiver.h"
#include "formats/mime/MessageReceiver.h"

class HeaderMaker : public LineReceiver {
public:
    // The name buffer; a name must be shorter to be reported.
    static constexpr uint32_t cNameCapacity = 48;

    HeaderMaker() = default;
    explicit HeaderMaker(MessageReceiver& receiver) : m_receiver(&receiver) {}

    LineReceiver& operator()(MessageReceiver& receiver) {
        m_receiver = &receiver;
        return *this;
    }

    void Start(uint32_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<uint32_t> lineBreak) override;
    // Ends the open field; EndField is reported at the position, or at the
    // begin of the last line break when the header ended with one. Does not
    // report ReceiveEnd to the message receiver (the MessageMaker does).
    void ReceiveEnd(uint32_t position) override;

private:
    using State = void (HeaderMaker::*)(ConstBuffer& text);

    void StartHeaderLine(ConstBuffer& text);
    void HandleFieldName(ConstBuffer& text);
    void EatWhiteSpace(ConstBuffer& text);
    void PassText(ConstBuffer& text);
    void EndOpenField(uint32_t position);

    MessageReceiver* m_receiver = &MessageReceiver::ignore;
    State m_state = &HeaderMaker::StartHeaderLine;
    byte m_name[cNameCapacity] = {};
    uint32_t m_nameLength = 0;
    DataReceiver* m_field = &DataReceiver::ignore;
    Range<uint32_t> m_lastBreak;
    bool m_fieldOpen = false;
};
