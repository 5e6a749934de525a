#include "evaluation/questions/Qider.h"

#include <cstring>

#include "foundation/bytes/Ascii.h"

Qider::Qider(LineReceiver& output, InspectorContext* context, uint32_t maximumValueLength)
    : m_asker(output, context, maximumValueLength, false) {}

void Qider::Start(uint32_t) {
    m_nameLength = 0;
    m_skipLine = false;
    m_target = &LineReceiver::ignore;
    m_state = State::StartOfLine;
}

ConstData Qider::StartOfLine(ConstData bytes) {
    // The question of the previous line is answered now.
    m_target->ReceiveEnd(0);
    if (bytes[0] != 'q' && bytes[0] != 'Q') {
        m_target = &LineReceiver::ignore;
        m_state = State::PassText;
        return bytes;
    }
    m_nameLength = 0;
    m_skipLine = false;
    // Nothing of the line goes anywhere until its ":" makes it a question.
    m_target = &LineReceiver::ignore;
    m_state = State::FieldName;
    return bytes.From(1);
}

ConstData Qider::FieldName(ConstData bytes) {
    if (m_skipLine) return ConstData();
    const void* colon = std::memchr(bytes.Start(), ':', bytes.Length());
    uint32_t nameBytes = colon ? static_cast<uint32_t>(static_cast<const byte*>(colon) - bytes.Start()) : bytes.Length();
    if (nameBytes > QidAsker::cMaxIdLength - m_nameLength) {
        // An id too long for the buffer: the whole line is ignored.
        m_target = &LineReceiver::ignore;
        m_nameLength = 0;
        m_skipLine = true;
        return ConstData();
    }
    std::memcpy(m_name + m_nameLength, bytes.Start(), nameBytes);
    m_nameLength += nameBytes;
    if (!colon) return ConstData();
    m_asker.SetId(ConstData(m_name, m_nameLength));
    m_target = &m_asker;
    m_asker.Start(0);
    m_nameLength = 0;
    m_state = State::SkipWhiteSpace;
    return bytes.From(nameBytes + 1);
}

ConstData Qider::SkipWhiteSpace(ConstData bytes) {
    const ByteSet& blanks = Ascii::LinearWhiteSpace();
    uint32_t i = 0;
    while (i < bytes.Length() && blanks.Contains(bytes[i])) ++i;
    if (i < bytes.Length()) m_state = State::PassText;
    return bytes.From(i);
}

void Qider::Receive(ConstData bytes) {
    while (!bytes.IsEmpty()) {
        switch (m_state) {
            case State::StartOfLine:
                bytes = StartOfLine(bytes);
                break;
            case State::FieldName:
                bytes = FieldName(bytes);
                break;
            case State::SkipWhiteSpace:
                bytes = SkipWhiteSpace(bytes);
                break;
            case State::PassText:
                m_target->Receive(bytes);
                bytes = ConstData();
                break;
        }
    }
}

void Qider::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    // A "q" line without ":" (name bytes still collected) is no question:
    // it is dropped like every other line that is not one.
    m_nameLength = 0;
    m_skipLine = false;
    m_state = State::StartOfLine;
    m_target->ReceiveLineBreak(lineBreak);
}

void Qider::ReceiveEnd(uint32_t position) {
    m_target->ReceiveEnd(position);
    m_target = &LineReceiver::ignore;
}
