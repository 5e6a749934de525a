/*
 * Splits a question document into fields with a small state machine. Receive hands the unread rest
 * of a piece to the current state's handler until nothing is left, and a line break returns the
 * machine to StartALine. The current receiver outlives the line break, so a continuation line
 * follows its field to the output, the asker or the ignoring receiver. Both pointers must be bound
 * before text arrives.
 */
#include "questiontools/Questioner.h"

#include <cstring>

#include "foundation/bytes/Ascii.h"

Questioner& Questioner::operator()(LineReceiver& output, QuestionAsker& asker) {
    m_output = &output;
    m_asker = &asker;
    return *this;
}

void Questioner::Start(uint32_t) {
    m_state = State::StartALine;
    m_nameLength = 0;
    m_passing = false;
}

// Reads text[0], so text must not be empty; the loop in Receive sees to that.
ConstData Questioner::StartALine(ConstData text) {
    if (Ascii::LinearWhiteSpace().Contains(text[0])) {
        m_current->Receive(" ");
        m_state = State::EatWhiteSpace;
        // The blanks are returned unconsumed: EatWhiteSpace drops the whole run, for which the one
        // space already sent stands.
        return text;
    }
    // The question before this field is answered now.
    if (m_current == m_asker) m_asker->ReceiveEnd(0);
    m_current = m_output;
    m_nameLength = 0;
    m_passing = false;
    m_state = State::HandleFieldName;
    return text;
}

void Questioner::JudgeName() {
    const ConstData name(m_name, m_nameLength);
    if (Ascii::EqualIgnoringCase(name, "q") || Ascii::EqualIgnoringCase(name, "x-relevant-when")) {
        m_output->Receive("Q: ");
        m_current = m_asker;
        m_asker->Start(0);
    } else if (Ascii::EqualIgnoringCase(name, "a") || Ascii::EqualIgnoringCase(name, "e") || Ascii::EqualIgnoringCase(name, "t")) {
        m_current = &LineReceiver::ignore;
    } else {
        if (!name.IsEmpty()) m_output->Receive(name);
        m_output->Receive(":");
    }
}

ConstData Questioner::HandleFieldName(ConstData text) {
    if (m_passing) {
        m_output->Receive(text);
        return ConstData();
    }
    const void* colon = std::memchr(text.Start(), ':', text.Length());
    const uint32_t nameBytes =
        colon ? static_cast<uint32_t>(static_cast<const byte*>(colon) - text.Start()) : text.Length();
    // The held length never exceeds 40, so the subtraction cannot wrap. With 30 bytes held, a
    // piece of 15 without a colon exceeds the remaining 10, and both parts are copied out.
    if (nameBytes > cMaxNameLength - m_nameLength) {
        // Too long for a field name: the line is copied as it stands.
        if (m_nameLength > 0) m_output->Receive(ConstData(m_name, m_nameLength));
        m_output->Receive(text);
        m_nameLength = 0;
        m_passing = true;
        return ConstData();
    }
    std::memcpy(m_name + m_nameLength, text.Start(), nameBytes);
    m_nameLength += nameBytes;
    if (!colon) return ConstData();
    JudgeName();
    m_nameLength = 0;
    m_state = State::EatWhiteSpace;
    // For "Q: now" nameBytes is 1, so " now" goes on to EatWhiteSpace.
    return text.From(nameBytes + 1);
}

ConstData Questioner::EatWhiteSpace(ConstData text) {
    const ByteSet& blanks = Ascii::LinearWhiteSpace();
    uint32_t i = 0;
    while (i < text.Length() && blanks.Contains(text[i])) ++i;
    // The state changes only at a non-blank byte, so blanks split over several pieces are still
    // dropped.
    if (i < text.Length()) m_state = State::PassText;
    return text.From(i);
}

void Questioner::Receive(ConstData text) {
    while (!text.IsEmpty()) {
        switch (m_state) {
            case State::StartALine:
                text = StartALine(text);
                break;
            case State::HandleFieldName:
                text = HandleFieldName(text);
                break;
            case State::EatWhiteSpace:
                text = EatWhiteSpace(text);
                break;
            case State::PassText:
                m_current->Receive(text);
                text = ConstData();
                break;
        }
    }
}

void Questioner::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    // A line that ended before any colon is no field: copied unchanged.
    if (m_state == State::HandleFieldName && !m_passing && m_nameLength > 0)
        m_output->Receive(ConstData(m_name, m_nameLength));
    m_nameLength = 0;
    m_passing = false;
    m_state = State::StartALine;
    // The break follows the field's text, so a dropped answer line leaves no empty line behind.
    m_current->ReceiveLineBreak(lineBreak);
}

void Questioner::ReceiveEnd(uint32_t position) {
    // A copied line at the end has no line break: its text stands as it is.
    if (m_state == State::HandleFieldName && !m_passing && m_nameLength > 0)
        m_output->Receive(ConstData(m_name, m_nameLength));
    if (m_current == m_asker) m_asker->ReceiveEnd(position);
    // Until the next document's first field, continuation lines go nowhere, and a repeated end
    // does not reach the asker again.
    m_current = &LineReceiver::ignore;
    m_nameLength = 0;
    m_passing = false;
    m_state = State::StartALine;
}
