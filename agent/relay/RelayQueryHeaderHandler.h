// RelayQueryHeaderHandler: the header hooks of one relay query. It sends
// the agent's usual request lines and, besides what every exchange reads
// (status, length), keeps the values of the response headers the query
// asks for. Owned by the query; the HTTP client calls it on its worker
// thread while the query only polls. Throws only std::bad_alloc.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/strings/Stringy.h"
#include "transport/http/HeaderHandler.h"

class RelayQueryHeaderHandler : public HeaderHandler {
public:
    // names: lower-case header names with their colon ("x-tavrel-itclient-status:").
    explicit RelayQueryHeaderHandler(std::initializer_list<const char*> names);

    // The base's reading, then per name the value of the first line that
    // begins with it: the text after it, blanks skipped, up to the line's
    // end. A null block changes nothing.
    void ProcessResponseHeader(const char* block) override;

    // The value captured for the name at that position of the constructor's
    // list; empty when the header did not come.
    const Stringy& Captured(uint32_t index) const { return m_values[index]; }

private:
    std::vector<const char*> m_names;
    std::vector<Stringy> m_values;
};
