/*
 * Builds, for each nested body, a message reader and the boundary splitter that feeds it, on two
 * stacks that grow and shrink in step.
 */
#include "formats/mime/DigestSplitterFactory.h"

#include "foundation/containers/ScopeExit.h"

LineReceiver& DigestSplitterFactory::CreateSplitter(MessageReceiver& receiver, ContentTypeReceiver& contentType) {
    // The boundary is checked before anything is pushed.
    const DelimiterPattern checked(contentType.Boundary());
    (void)checked;
    MessageMaker& maker = m_makers.Emplace(receiver);
    // If the splitter's Emplace throws, this pops the maker again, keeping both stacks equally
    // long.
    ScopeExit releaseMaker([&] { m_makers.Release(1); });
    LineReceiver& splitter = m_splitters.Emplace(maker, contentType.Boundary());
    releaseMaker.Release();
    return splitter;
}

void DigestSplitterFactory::Release(LineReceiver&) {
    if (m_splitters.IsEmpty()) return;
    m_splitters.Release(1);
    m_makers.Release(1);
}
