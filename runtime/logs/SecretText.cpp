#include "runtime/logs/SecretText.h"

#include <cstring>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "runtime/options/ClientSettings.h"

namespace {

bool ContainsIgnoringCase(const char* text, const char* word) {
    size_t wordLength = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        if (CompareIgnoreCaseN(p, word, static_cast<unsigned>(wordLength)) == 0) return true;
    }
    return false;
}

// The authority of a URL ends at the first of these (or the end of the text);
// white space ends it too, since log texts may hold several URLs.
bool EndsAuthority(char c) { return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool IsSecretSettingName(const char* key) {
    if (!key) return false;
    const ClientSetting* row = FindClientSetting(key);
    if (row && row->secret) return true;
    static const char* const cCredentialWords[] = {"pass", "secret", "credential", "token"};
    for (const char* word : cCredentialWords) {
        if (ContainsIgnoringCase(key, word)) return true;
    }
    return false;
}

Stringy RedactUrlCredentials(ConstData text) {
    std::string in(text.Chars() ? text.Chars() : "", text.Length());
    std::string out;
    out.reserve(in.size());
    const std::string cSchemeEnd = "://";
    size_t copied = 0;
    for (size_t found = in.find(cSchemeEnd); found != std::string::npos; found = in.find(cSchemeEnd, copied)) {
        size_t authorityStart = found + cSchemeEnd.size();
        size_t authorityEnd = authorityStart;
        while (authorityEnd < in.size() && !EndsAuthority(in[authorityEnd])) ++authorityEnd;
        size_t at = std::string::npos;
        for (size_t i = authorityStart; i < authorityEnd; ++i) {
            if (in[i] == '@') at = i;
        }
        out.append(in, copied, authorityStart - copied);
        if (at != std::string::npos) {
            out += cRedactedText;
            out.append(in, at, authorityEnd - at);
        } else {
            out.append(in, authorityStart, authorityEnd - authorityStart);
        }
        copied = authorityEnd;
    }
    out.append(in, copied, std::string::npos);
    return Stringy(out.data(), static_cast<uint32_t>(out.size()));
}

Stringy RedactAddressCredentials(ConstData text) {
    if (text.Contains(ConstData("://"))) return RedactUrlCredentials(text);
    uint32_t end = 0;
    while (end < text.Length() && text[end] != '/' && text[end] != '?' && text[end] != '#') ++end;
    uint32_t at = end;
    for (uint32_t i = 0; i < end; ++i) {
        if (text[i] == '@') at = i;
    }
    if (at == end) return Stringy(text);
    Stringy out(cRedactedText);
    out += text.From(at);
    return out;
}

Stringy LoggableSettingValue(const char* key, ConstData value) {
    if (IsSecretSettingName(key)) return value.Length() ? Stringy(cRedactedText) : Stringy();
    return RedactUrlCredentials(value);
}
