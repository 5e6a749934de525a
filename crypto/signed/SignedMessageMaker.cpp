/*
 * Chains the readers of one message as it arrives: the content type gathered by StartField settles
 * in StartBody which digests run and where the body is split, and ReceiveEnd checks signers once
 * the digests are complete.
 */
#include "crypto/signed/SignedMessageMaker.h"

#include "formats/mime/MIMEType.h"

void SignedMessageMaker::Start(uint32_t) {
    if (m_set) m_set->Clear();
    // A message without a content-type field stays text/plain, which StartBody refuses.
    m_contentType.Reset(MIMEType(MIMEType::cTextPlain));
    m_digests(0);
}

DataReceiver& SignedMessageMaker::StartField(uint32_t, ConstData name) {
    if (name == ConstData("content-type")) return m_fieldMaker(m_contentType);
    return DataReceiver::ignore;
}

LineReceiver& SignedMessageMaker::StartBody(uint32_t) {
    if (m_contentType.Type() != MIMEType(MIMEType::cMultipartSigned) || !m_set) throw NotASignedMessage();
    DataReceiver& digests = m_digests(m_contentType.HashAlgorithms());
    LineReceiver& signatures = m_signaturePart(m_signatureMaker(*m_set));
    return m_parts(m_splitter(*m_content, digests, signatures), m_contentType.Boundary());
}

void SignedMessageMaker::ReceiveEnd(uint32_t) {
    if (m_set) m_set->VerifySigners(m_digests);
}
