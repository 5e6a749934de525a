#include "actions/items/ActionGroupMaker.h"

#include "actions/items/ActionGroupHeaderError.h"
#include "actions/items/ActionGroupHeadersComplete.h"
#include "foundation/bytes/Ascii.h"
#include "formats/mime/MIMEType.h"

MessageReceiver& ActionGroupMaker::operator()(ActionGroupHeaderReceiver& headers, LineReceiver& body) {
    m_headers = &headers;
    m_body = &body;
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_fieldIndex = 0;
    headers.Reset();
    return *this;
}

void ActionGroupMaker::Start(uint32_t) {
    const bool inDigest = m_contentType.Type() == MIMEType(MIMEType::cMultipartDigest);
    m_contentType.Reset(MIMEType(inDigest ? MIMEType::cMessageRFC822 : MIMEType::cTextPlain));
    m_fieldIndex = 0;
    if (m_headers) m_headers->Reset();
}

DataReceiver& ActionGroupMaker::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return m_fieldMaker(m_contentType);
    const uint32_t index = m_fieldIndex++;
    if (!m_headers) return DataReceiver::ignore;
    return m_headers->StartField(index, name);
}

LineReceiver& ActionGroupMaker::StartBody(uint32_t) {
    const MIMEType type = m_contentType.Type();
    const bool group = type == MIMEType(MIMEType::cMultipartDigest);
    const bool action = type == MIMEType(MIMEType::cMultipartRelated) &&
                        Ascii::EqualIgnoringCase(m_contentType.TypeParameter(), ActionTypeParameter());
    if (!group && !action) throw ActionGroupHeaderError();
    if (m_headers) m_headers->ReceiveEnd();
    throw ActionGroupHeadersComplete();
}

void ActionGroupMaker::ReceiveEnd(uint32_t) { throw ActionGroupHeaderError(); }
