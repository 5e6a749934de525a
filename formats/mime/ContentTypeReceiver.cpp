#include "formats/mime/ContentTypeReceiver.h"

#include "foundation/bytes/Ascii.h"

namespace {

// The start of the value stands where a special would.
constexpr byte cValueStart = ' ';

}  // namespace

template <uint32_t Capacity>
void ContentTypeReceiver::ValueBuffer<Capacity>::Receive(ConstData data) {
    ConstBuffer in(data);
    Buffer out(Data(m_bytes + m_length, Capacity - m_length));
    (*m_filter)(in, out);
    m_length += out.UsedLength();
    if (in.Exhausted()) return;
    m_overflowed = true;
    if (m_refuseOverflow) throw ContentTypeParameterTooLong();
}

ContentTypeReceiver::ContentTypeReceiver()
    : m_word(Ascii::LowerCase(), false),
      m_boundary(DataFilter::copy, true),
      m_typeParameter(DataFilter::copy, true),
      m_charset(Ascii::LowerCase(), true),
      m_protocol(DataFilter::copy, true),
      m_specials(ConstData("/=")) {
    m_extraSpecials = &m_specials;
}

void ContentTypeReceiver::Reset(MIMEType defaultType) {
    m_type = defaultType;
    m_major = defaultType.Major();
    m_word.Clear();
    m_lastSpecial = cValueStart;
    m_boundary.Clear();
    m_typeParameter.Clear();
    m_charset.Clear();
    m_hasCharset = false;
    m_protocol.Clear();
    m_hashAlgorithms = 0;
}

ConstData ContentTypeReceiver::CharacterSet() const {
    return m_hasCharset ? m_charset.Value() : ConstData("iso-8859-1");
}

void ContentTypeReceiver::Start() { Reset(MIMEType(MIMEType::cTextPlain)); }

void ContentTypeReceiver::ReceiveSpecialCharacter(unsigned char c) {
    ProcessWord();
    m_lastSpecial = c;
}

void ContentTypeReceiver::ProcessWord() {
    if (m_lastSpecial == cValueStart) {
        m_major = m_word.Overflowed() ? MIMEMajorType(MIMEMajorType::cOther) : MIMEMajorType::Lookup(m_word.Value());
    } else if (m_lastSpecial == '/') {
        m_type = m_word.Overflowed() ? MIMEType::OtherOf(m_major) : MIMEType::Lookup(m_major, m_word.Value());
    }
}

DataReceiver& ContentTypeReceiver::StartAtom() {
    if (m_lastSpecial == cValueStart || m_lastSpecial == '/' || m_lastSpecial == ';') return m_word;
    if (m_lastSpecial == '=') return StartAttribute(m_word.Overflowed() ? ConstData() : m_word.Value());
    return DataReceiver::ignore;
}

void ContentTypeReceiver::ReceiveEnd() { ProcessWord(); }

DataReceiver& ContentTypeReceiver::StartAttribute(ConstData name) {
    if (name == ConstData("boundary")) return m_boundary;
    if (name == ConstData("type")) return m_typeParameter;
    if (name == ConstData("charset")) {
        m_hasCharset = true;
        return m_charset;
    }
    if (name == ConstData("micalg")) return m_hashAlgorithmReceiver(m_hashAlgorithms);
    if (name == ConstData("protocol")) return m_protocol;
    return DataReceiver::ignore;
}
