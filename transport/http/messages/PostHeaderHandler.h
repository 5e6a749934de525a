// PostHeaderHandler: the header hooks of one post to the relay's report
// service. ProcessRequestHeader adds the post's fixed lines and its content
// type to the base handler's; ProcessResponseHeader keeps the values of up
// to six named reply headers (a report post names one, the relay's status).
// Owned by the poster; the HTTP client calls it on the exchange's worker
// thread while the poster only polls, never after the call has returned.
#pragma once

#include <array>

#include "foundation/strings/Stringy.h"
#include "transport/http/messages/HeaderHandler.h"

class PostHeaderHandler : public HeaderHandler {
public:
    static constexpr size_t cCaptureSlots = 6;
    using CaptureNames = std::array<const char*, cCaptureSlots>;

    // names: lower-case header names with their colon ("x-...-status:");
    // null or empty slots capture nothing. An empty content type sends no
    // content-type line.
    PostHeaderHandler(const char* agent, const CaptureNames& names, const char* contentType);

    // The base handler's lines, then "x-tavrel-itclient: 1", "Pragma:
    // no-cache", "Cache-Control: no-cache" and "content-type:<type>", each
    // ending in CR LF. Throws what Stringy's append throws.
    void ProcessRequestHeader(Stringy& request) override;
    // The base handler's reading, then for each named slot the value of the
    // first header line that starts with the name: the text after it, blanks
    // and tabs skipped, up to CR, LF or the end. A slot whose header does not
    // occur keeps its value. A null block changes nothing.
    void ProcessResponseHeader(const char* block) override;

    // The value kept for slot i (empty when its header did not come).
    const Stringy& Captured(size_t i) const { return m_captured[i]; }

private:
    CaptureNames m_names;
    Stringy m_contentType;
    std::array<Stringy, cCaptureSlots> m_captured;
};
