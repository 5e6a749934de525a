#include "crypto/signed/SignatureSplitter.h"

namespace {

const byte cCRLF[] = {0x0D, 0x0A};

}  // namespace

void SignatureSplitter::Start(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->Start(position);
        return;
    }
    m_begin = m_end = position;
    m_content->Start(position);
    m_digests->Start();
}

void SignatureSplitter::Receive(ConstData text) {
    if (!m_firstPart) {
        m_signatures->Receive(text);
        return;
    }
    m_content->Receive(text);
    m_digests->Receive(text);
}

void SignatureSplitter::ReceiveLineBreak(Range<uint32_t> lineBreak) {
    if (!m_firstPart) {
        m_signatures->ReceiveLineBreak(lineBreak);
        return;
    }
    m_content->ReceiveLineBreak(lineBreak);
    m_digests->Receive(ConstData(cCRLF, static_cast<uint32_t>(sizeof cCRLF)));
}

void SignatureSplitter::ReceiveEnd(uint32_t position) {
    if (!m_firstPart) {
        m_signatures->ReceiveEnd(position);
        return;
    }
    m_content->ReceiveEnd(position);
    m_digests->ReceiveEnd();
    m_end = position;
    m_firstPart = false;
}
