// DigestSplitterFactory: the MessageSplitterFactory for ordinary nested
// multipart bodies: each descent gets a MessageMaker bound to the receiver
// and a MultipartSplitter with the body's boundary feeding it. Both are kept
// on stacks whose first elements live inside the factory, so shallow nesting
// allocates nothing. The factory owns what it made until Release (which pops
// the newest pair; its argument is not consulted) or its destruction. One
// thread at a time.
#pragma once

#include "foundation/containers/ExtensibleArray.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageSplitterFactory.h"
#include "formats/mime/MultipartSplitter.h"

class DigestSplitterFactory : public MessageSplitterFactory {
public:
    static constexpr uint32_t cInlineDepth = 4;

    DigestSplitterFactory() = default;
    DigestSplitterFactory(const DigestSplitterFactory&) = delete;
    DigestSplitterFactory& operator=(const DigestSplitterFactory&) = delete;

    // Throws MultipartBoundaryTooLong (nothing is kept then), std::bad_alloc.
    LineReceiver& CreateSplitter(MessageReceiver& receiver, ContentTypeReceiver& contentType) override;
    void Release(LineReceiver& splitter) override;

    uint32_t Depth() const { return m_splitters.GetLength(); }

private:
    ExtensibleArray<MessageMaker, cInlineDepth> m_makers;
    ExtensibleArray<MultipartSplitter, cInlineDepth> m_splitters;
};
