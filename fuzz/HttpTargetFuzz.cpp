// The HTTP clients' URL parse on arbitrary text: an accepted target's host
// and path hold no byte that could end or split a request line, its host only
// name characters, and every request form built from it (direct, absolute
// URI through a proxy, CONNECT) has exactly its own lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transport/http/messages/HttpRequestText.h"
#include "transport/http/messages/HttpTarget.h"

namespace {

bool BreaksLine(unsigned char c) { return c < 0x21 || c == 0x7F; }

bool IsHostCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

size_t Count(const std::string& text, char c) {
    size_t count = 0;
    for (char x : text) count += x == c;
    return count;
}

// Request line, connection line, "Host:", "Accept:", the empty line.
constexpr size_t cLinesOfABareRequest = 5;

void CheckForm(const HttpTarget& target, bool usesProxy, bool tunnel) {
    RequestTextParts parts{"GET", target.host.c_str(), target.port, target.path.c_str(), target.useTls, tunnel,
                           usesProxy, nullptr, "", "", nullptr};
    const std::string text = BuildRequestText(parts);
    if (Count(text, '\n') != cLinesOfABareRequest || Count(text, '\r') != cLinesOfABareRequest) abort();
    const std::string line = text.substr(0, text.find("\r\n"));
    if (Count(line, ' ') != 2) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The clients take NUL-terminated URLs: the text ends at its first NUL.
    const std::string url(reinterpret_cast<const char*>(data), size);
    HttpTarget target;
    if (ParseHttpTarget(url.c_str(), target) != HttpTargetParse::cParsed) return 0;
    for (unsigned char c : target.host) {
        if (!IsHostCharacter(c)) abort();
    }
    for (unsigned char c : target.path) {
        if (BreaksLine(c)) abort();
    }
    if (target.path.empty() || target.path[0] != '/') abort();
    CheckForm(target, false, false);
    CheckForm(target, true, false);
    CheckForm(target, true, true);
    return 0;
}
