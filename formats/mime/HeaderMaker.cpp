/*
 * Runs a small state machine over header text that may arrive in pieces of any size: m_state names
 * the method that takes the next bytes, and each method consumes some and picks its successor. A
 * line break only records its range, because the first byte of the next line decides whether the
 * field goes on. So a field is ended late, by the next header line or by ReceiveEnd.
 */
#include "formats/mime/HeaderMaker.h"

#include <cstring>

#include "foundation/bytes/Ascii.h"

namespace {

bool IsBlank(byte b) { return b == ' ' || b == '\t'; }

// Stands for the line break of a folded value.
const byte cFoldSpace = ' ';

}  // namespace

void HeaderMaker::Start(uint32_t position) {
    m_state = &HeaderMaker::StartHeaderLine;
    m_fieldOpen = false;
    m_field = &DataReceiver::ignore;
    // An empty range, so that a first field is reported as starting at the message's own position.
    m_lastBreak = Range<uint32_t>{position, position};
    m_nameLength = 0;
}

void HeaderMaker::Receive(ConstData text) {
    ConstBuffer rest(text);
    while (!rest.Exhausted()) (this->*m_state)(rest);
}

void HeaderMaker::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    m_lastBreak = lineBreak;
    m_state = &HeaderMaker::StartHeaderLine;
}

void HeaderMaker::ReceiveEnd(uint32_t position) {
    DataReceiver* field = m_field;
    // Cleared before the call, so a receiver that throws here is not ended a second time.
    m_field = &DataReceiver::ignore;
    field->ReceiveEnd();
    // With a last break of 40 to 42 and an end at 42, the field ends at 40.
    EndOpenField(position == m_lastBreak.end ? m_lastBreak.begin : position);
}

void HeaderMaker::EndOpenField(uint32_t position) {
    if (!m_fieldOpen) return;
    m_fieldOpen = false;
    m_receiver->EndField(position);
}

void HeaderMaker::StartHeaderLine(ConstBuffer& text) {
    if (IsBlank(*text.Current())) {
        // A continuation line: the fold becomes one space of the value.
        m_field->Receive(ConstData(&cFoldSpace, 1u));
        m_state = &HeaderMaker::EatWhiteSpace;
        return;
    }
    DataReceiver* field = m_field;
    m_field = &DataReceiver::ignore;
    field->ReceiveEnd();
    m_nameLength = 0;
    m_state = &HeaderMaker::HandleFieldName;
    EndOpenField(m_lastBreak.begin);
}

void HeaderMaker::HandleFieldName(ConstBuffer& text) {
    const ConstData unread = text.Unread();
    const void* found = std::memchr(unread.Start(), ':', unread.Length());
    const byte* colon = found ? static_cast<const byte*>(found) : unread.End();
    ConstBuffer name(ConstData(unread.Start(), colon));
    // A name split as "Sub" and "ject:" is joined here, since m_nameLength carries over between
    // calls.
    Buffer room(Data(m_name + m_nameLength, cNameCapacity - m_nameLength));
    Ascii::LowerCase(name, room);  // bytes past the buffer are dropped: such a name is skipped below
    m_nameLength += room.UsedLength();
    if (!found) {
        text.SetCurrent(unread.End());
        return;
    }
    text.SetCurrent(colon + 1);
    m_state = &HeaderMaker::EatWhiteSpace;
    // A full buffer may hold a cut name; m_field still ignores, so the value and its folds are
    // dropped.
    if (m_nameLength >= cNameCapacity) return;
    m_field = &m_receiver->StartField(m_lastBreak.end, ConstData(m_name, m_nameLength));
    m_fieldOpen = true;
    m_field->Start();
}

void HeaderMaker::EatWhiteSpace(ConstBuffer& text) {
    while (!text.Exhausted() && IsBlank(*text.Current())) text.Advance(1);
    if (!text.Exhausted()) m_state = &HeaderMaker::PassText;
}

void HeaderMaker::PassText(ConstBuffer& text) {
    m_field->Receive(text.Unread());
    text.SetCurrent(text.End());
}
