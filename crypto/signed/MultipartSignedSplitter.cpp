/*
 * Gathers the content type from the header fields, then uses it at the body to choose the boundary
 * and digest algorithms.
 */
#include "crypto/signed/MultipartSignedSplitter.h"

#include "formats/mime/MIMEType.h"

// Without a Content-Type field this default stands, and StartBody throws.
void MultipartSignedSplitter::Start(uint32_t) { m_contentType.Reset(MIMEType(MIMEType::cTextPlain)); }

DataReceiver& MultipartSignedSplitter::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return m_fieldMaker(m_contentType);
    return DataReceiver::ignore;
}

LineReceiver& MultipartSignedSplitter::StartBody(uint32_t) {
    if (m_contentType.Type() != MIMEType(MIMEType::cMultipartSigned)) throw NotASignedMessage();
    return m_multipart(m_contentType.Boundary(), m_signedMaker(*m_receiver, m_contentType.HashAlgorithms()));
}
