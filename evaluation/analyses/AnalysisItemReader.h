// AnalysisItemReader: reads the bytes of one content item from its content
// file (held open through the open-file cache for the call) in 1024-byte
// chunks through a LineMaker, a MessageMaker and a MessagePartMaker into a
// MessagePartReceiver. Positions the receiver gets count from the item's
// first byte. Stateless; main thread.
#pragma once

#include "evaluation/content/MessageLocation.h"
#include "formats/mime/MessagePartReceiver.h"

class AnalysisItemReader {
public:
    static constexpr uint32_t cChunk = 1024;

    AnalysisItemReader() = delete;

    // What the file layer, the MIME readers and the receiver throw passes
    // on; the file is released either way.
    static void Read(const MessageLocation& item, MessagePartReceiver& receiver);
};
