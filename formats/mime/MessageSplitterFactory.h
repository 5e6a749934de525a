// MessageSplitterFactory: makes the splitter a MessagePartMaker feeds a
// multipart body to, when it descends into it: CreateSplitter returns the
// LineReceiver for the body, which sends every part back to the given
// MessageReceiver as a message of its own; Release gives it back once the
// body has ended. Descents nest, so splitters are released last in, first out.
#pragma once

#include "foundation/streams/LineReceiver.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageReceiver.h"

class MessageSplitterFactory {
public:
    // Throws MultipartBoundaryTooLong for a boundary that cannot be matched.
    virtual LineReceiver& CreateSplitter(MessageReceiver& receiver, ContentTypeReceiver& contentType) = 0;
    virtual void Release(LineReceiver& splitter) = 0;
    virtual ~MessageSplitterFactory() = default;
};
