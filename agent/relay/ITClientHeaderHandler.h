// ITClientHeaderHandler: the header hooks of the agent's conversations with
// its relay (registration, relay queries, command polling): the base
// handler's request lines, and on the answer the values of up to six
// headers the caller names plus the server's "date:". Owned by the caller,
// built on its stack for one exchange; the HTTP client calls it on the
// exchange's worker thread while the caller only polls, and the caller reads
// the captured values after the call has returned.
#pragma once

#include <array>
#include <cstddef>

#include "foundation/strings/Stringy.h"
#include "transport/http/messages/HeaderHandler.h"

class ITClientHeaderHandler : public HeaderHandler {
public:
    static constexpr size_t cCaptureSlots = 6;
    using CaptureNames = std::array<const char*, cCaptureSlots>;

    // names: lower-case header names with their colon; null or empty slots
    // capture nothing.
    ITClientHeaderHandler(const char* agent, const CaptureNames& names);

    // The base reading, then each named slot in order, then "date:". A slot
    // takes the value of the first line that starts with its name (an
    // occurrence inside another line does not count): the text after the
    // name, blanks and tabs skipped, up to CR, LF or the end. A header that
    // does not start a line leaves the slot as it was. A null block changes
    // nothing. Throws std::bad_alloc only.
    void ProcessResponseHeader(const char* block) override;

    // The value of slot i (empty until its header came); i below cCaptureSlots.
    const Stringy& Captured(size_t i) const { return m_captured[i]; }
    // The value of the answer's "date:" header; empty when none came.
    const Stringy& Date() const { return m_date; }

private:
    std::array<Stringy, cCaptureSlots> m_captured;
    CaptureNames m_names;
    Stringy m_date;
};
