/*
 * Collects a part's content type and transfer encoding from its header fields, then picks the
 * body's receiver from them in StartBody; Start resets both so nothing carries over from the part
 * before.
 */
#include "crypto/signed/SignatureMaker.h"

#include <algorithm>
#include <cstring>

#include "formats/mime/MIMEType.h"

void SignatureMaker::EncodingBuffer::Receive(ConstData data) {
    // Bytes past the 32nd are dropped: with 30 held and 5 arriving, room is 2 and 2 are copied.
    const uint32_t room = static_cast<uint32_t>(sizeof m_bytes) - m_length;
    const uint32_t count = std::min(room, data.Length());
    if (count) std::memcpy(m_bytes + m_length, data.Start(), count);
    m_length += count;
}

void SignatureMaker::Start(uint32_t) {
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_encoding.Start();
}

DataReceiver& SignatureMaker::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return m_fieldMaker(m_contentType);
    if (name == ConstData("content-transfer-encoding")) return m_encoding;
    return DataReceiver::ignore;
}

LineReceiver& SignatureMaker::StartBody(uint32_t) {
    if (m_contentType.Type() != MIMEType(MIMEType::cApplicationPKCS7Signature) || !m_set) return LineReceiver::ignore;
    return m_decoder(m_encoding.Value(), m_signatureMaker(*m_set));
}
