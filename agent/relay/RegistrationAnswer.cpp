#include "agent/relay/RegistrationAnswer.h"

#include <cstddef>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The run of digits at text as a number; false when there is none or it
// passes limit. text is left after the run either way.
bool ReadNumber(const char*& text, uint64_t limit, uint64_t& value) {
    if (!IsDigit(*text)) return false;
    bool fits = true;
    value = 0;
    for (; IsDigit(*text); ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        if (value > (limit - digit) / 10) fits = false;
        if (fits) value = value * 10 + digit;
    }
    return fits;
}

// The optional report sequence fields after the port: ",F,S[,L]".
void ReadSequence(const char* text, ComputerIdAnswer& answer) {
    if (text[0] != ',' || (text[1] != '0' && text[1] != '1') || text[2] != ',') return;
    const uint32_t flag = static_cast<uint32_t>(text[1] - '0');
    text += 3;
    uint64_t last = 0;
    if (!ReadNumber(text, UINT32_MAX, last)) return;
    answer.sequenceRead = true;
    answer.sequenceFlag = flag;
    answer.lastSequence = static_cast<uint32_t>(last);
    answer.lastFullSequence = 0;
    uint64_t full = 0;
    if (*text == ',' && ReadNumber(++text, UINT32_MAX, full)) answer.lastFullSequence = static_cast<uint32_t>(full);
}

}  // namespace

bool ReadComputerIdAnswer(const char* text, ComputerIdAnswer& answer) {
    if (!text) return false;
    uint64_t id = 0;
    if (!ReadNumber(text, UINT64_MAX, id) || id == 0) return false;
    if (*text++ != ',') return false;
    uint64_t ignored = 0;
    ReadNumber(text, UINT64_MAX, ignored);
    if (*text++ != ',') return false;
    uint64_t port = 0;
    if (!ReadNumber(text, UINT64_MAX, port) || port == 0 || port >= 65535) return false;
    answer = ComputerIdAnswer{};
    answer.computerId = id;
    answer.listenPort = static_cast<uint16_t>(port);
    ReadSequence(text, answer);
    return true;
}

ServerIdentity ReadServerIdentity(const char* text) {
    ServerIdentity identity;
    if (!text) return identity;
    while (IsSpace(*text)) ++text;
    uint64_t id = 0;
    if (!ReadNumber(text, UINT32_MAX, id)) return identity;
    while (IsSpace(*text)) ++text;
    if (*text != ';' && *text != '\0') return identity;
    identity.id = static_cast<uint32_t>(id);
    if (*text == '\0') return identity;
    const char* name = text + 1;
    while (IsSpace(*name)) ++name;
    const char* end = name;
    while (*end && *end != ';') ++end;
    while (end > name && IsSpace(end[-1])) --end;
    identity.name = Stringy(name, static_cast<uint32_t>(end - name));
    return identity;
}

Stringy VersionText(const char* text) {
    if (!text) return Stringy();
    while (IsSpace(*text)) ++text;
    const char* end = text;
    while (*end && *end != ' ') ++end;
    return Stringy(text, static_cast<uint32_t>(end - text));
}
