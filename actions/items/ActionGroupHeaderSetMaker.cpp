#include "actions/items/ActionGroupHeaderSetMaker.h"

#include <utility>

using Set = ActionGroupHeaderSet;

ActionGroupHeaderReceiver& ActionGroupHeaderSetMaker::operator()(ActionGroupHeaderSet& set) {
    m_set = &set;
    m_open = Set::cOtherHeader;
    return *this;
}

void ActionGroupHeaderSetMaker::Reset() {
    m_open = Set::cOtherHeader;
    if (m_set) m_set->Clear();
}

DataReceiver& ActionGroupHeaderSetMaker::StartField(uint32_t, ConstData name) {
    CompleteField();
    if (!m_set) return DataReceiver::ignore;
    const Set::Header header = Set::Names()[name];
    m_open = header;
    switch (Set::KindOf(header)) {
        case Set::Kind::cNumber: return m_number();
        case Set::Kind::cText: return m_filler(m_text);
        case Set::Kind::cString: return m_string(m_stringValue);
        case Set::Kind::cNone: break;
    }
    return DataReceiver::ignore;
}

void ActionGroupHeaderSetMaker::ReceiveEnd() { CompleteField(); }

void ActionGroupHeaderSetMaker::CompleteField() {
    const Set::Header header = m_open;
    m_open = Set::cOtherHeader;
    if (!m_set) return;
    switch (Set::KindOf(header)) {
        case Set::Kind::cNumber: {
            const bool valid = m_number.SawDigit() && !m_number.Failed();
            if (valid) m_set->SetNumber(header, m_number.Value());
            m_set->SetValid(header, valid);
            return;
        }
        case Set::Kind::cText:
            m_set->SetText(header, m_text.Used());
            return;
        case Set::Kind::cString:
            m_set->SetString(header, std::move(m_stringValue));
            m_stringValue.clear();
            return;
        case Set::Kind::cNone:
            return;
    }
}
