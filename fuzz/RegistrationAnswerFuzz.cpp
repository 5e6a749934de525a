// The registration answer's readers over arbitrary texts: a computer-id line
// read as good has an id of at least 1 and a port of 1 to 65534 and a
// sequence flag of 0 or 1; a server name never holds ';' nor begins or ends
// in white space, and comes only with a number; a version text holds no
// space and does not begin with white space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "agent/relay/RegistrationAnswer.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ComputerIdAnswer answer;
    if (ReadComputerIdAnswer(text.c_str(), answer)) {
        if (answer.computerId == 0 || answer.listenPort == 0 || answer.listenPort == 65535) std::abort();
        if (answer.sequenceRead && answer.sequenceFlag > 1) std::abort();
        if (!answer.sequenceRead && (answer.lastSequence || answer.lastFullSequence)) std::abort();
    }
    const ServerIdentity server = ReadServerIdentity(text.c_str());
    const std::string name(server.name.CString() ? server.name.CString() : "", server.name.GetLength());
    if (name.find(';') != std::string::npos) std::abort();
    if (!name.empty() && (IsSpace(name.front()) || IsSpace(name.back()))) std::abort();
    if (!name.empty() && text.find(';') == std::string::npos) std::abort();
    const Stringy version = VersionText(text.c_str());
    const std::string v(version.CString() ? version.CString() : "", version.GetLength());
    if (v.find(' ') != std::string::npos) std::abort();
    if (!v.empty() && IsSpace(v.front())) std::abort();
    return 0;
}
