#include "formats/mime/DigestSplitterFactory.h"

LineReceiver& DigestSplitterFactory::CreateSplitter(MessageReceiver& receiver, ContentTypeReceiver& contentType) {
    // The boundary is checked before anything is pushed.
    const DelimiterPattern checked(contentType.Boundary());
    (void)checked;
    MessageMaker& maker = m_makers.Emplace(receiver);
    try {
        return m_splitters.Emplace(maker, contentType.Boundary());
    } catch (...) {
        m_makers.Release(1);
        throw;
    }
}

void DigestSplitterFactory::Release(LineReceiver&) {
    if (m_splitters.IsEmpty()) return;
    m_splitters.Release(1);
    m_makers.Release(1);
}
