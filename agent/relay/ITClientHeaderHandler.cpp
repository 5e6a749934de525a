#include "agent/relay/ITClientHeaderHandler.h"

#include "foundation/lifetime/ProcessWide.h"
#include "transport/http/messages/HeaderLines.h"

namespace {

// The name of the server's date header, kept once for the process.
const char* DateHeaderName() {
    static ProcessWide<const Stringy> name{"date:"};
    return name->CString();
}

void Capture(const char* block, const char* name, Stringy& value) {
    if (const char* found = HeaderValueAtLineStart(block, name)) value = TextUpToLineEnd(found);
}

}  // namespace

ITClientHeaderHandler::ITClientHeaderHandler(const char* agent, const CaptureNames& names)
    : HeaderHandler(agent), m_names(names) {}

void ITClientHeaderHandler::ProcessResponseHeader(const char* block) {
    if (!block) return;
    HeaderHandler::ProcessResponseHeader(block);
    for (size_t i = 0; i < cCaptureSlots; ++i) Capture(block, m_names[i], m_captured[i]);
    Capture(block, DateHeaderName(), m_date);
}
