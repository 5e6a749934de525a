#include "crypto/signed/SignatureSplitter.h"

#include <cstring>

namespace {

const byte cCRLF[] = {0x0D, 0x0A};

}  // namespace

void SignatureSplitter::PassOnDigested() {
    if (m_digestLength == 0) return;
    const uint32_t length = m_digestLength;
    m_digestLength = 0;
    m_digests->Receive(ConstData(m_digestArea, length));
}

void SignatureSplitter::Digest(ConstData bytes) {
    if (bytes.Length() > cDigestArea - m_digestLength) {
        PassOnDigested();
        if (bytes.Length() >= cDigestArea) {
            m_digests->Receive(bytes);
            return;
        }
    }
    std::memcpy(m_digestArea + m_digestLength, bytes.Start(), bytes.Length());
    m_digestLength += bytes.Length();
}

void SignatureSplitter::Start(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->Start(position);
        return;
    }
    m_begin = m_end = position;
    m_content->Start(position);
    m_digestLength = 0;
    m_digests->Start();
}

void SignatureSplitter::Receive(ConstData text) {
    if (!m_firstPart) {
        m_signatures->Receive(text);
        return;
    }
    m_content->Receive(text);
    if (!text.IsEmpty()) Digest(text);
}

void SignatureSplitter::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    if (!m_firstPart) {
        m_signatures->ReceiveLineBreak(lineBreak);
        return;
    }
    m_content->ReceiveLineBreak(lineBreak);
    Digest(ConstData(cCRLF, static_cast<uint32_t>(sizeof cCRLF)));
}

void SignatureSplitter::ReceiveEnd(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->ReceiveEnd(position);
        return;
    }
    m_content->ReceiveEnd(position);
    PassOnDigested();
    m_digests->ReceiveEnd();
    m_end = position;
    m_firstPart = false;
}
