// The argument readers of the setting and site commands over arbitrary
// text: the gather schedule's seconds are accepted only as the decimal
// spelling of a number from 1 to 4294967295 (blanks around it); a stored
// setting name holds only the kept bytes and upper-case escapes, and
// decodes to what the input decodes to; a site tag is accepted exactly when
// it is 1 to 64 bytes of ASCII letters, digits, '_' and '-'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/script/ActionShellCommand.h"
#include "actions/script/ArgParser.h"
#include "foundation/strings/PercentCoding.h"

namespace {

bool Kept(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ' ||
           c == '-';
}
bool UpperHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void CheckSeconds(const std::string& text) {
    uint32_t seconds = 7;
    const bool read = ActionShellCommand::ParseGatherSeconds(ConstData(text), seconds);
    size_t begin = 0, end = text.size();
    while (begin < end && ArgParser::IsWhiteSpace(text[begin])) ++begin;
    while (end > begin && ArgParser::IsWhiteSpace(text[end - 1])) --end;
    std::string digits = text.substr(begin, end - begin);
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    if (!read) {
        if (seconds != 7) std::abort();
        if (allDigits) {
            const size_t first = digits.find_first_not_of('0');
            // Refused digits must spell 0 or a number above 32 bits.
            if (first != std::string::npos) {
                const std::string significant = digits.substr(first);
                if (significant.size() < 10 || (significant.size() == 10 && significant <= "4294967295")) std::abort();
            }
        }
        return;
    }
    if (!allDigits || seconds == 0) std::abort();
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos || digits.substr(first) != std::to_string(seconds)) std::abort();
}

void CheckName(const std::string& name) {
    const std::string stored = ActionShellCommand::StoredSettingName(name.c_str());
    for (size_t i = 0; i < stored.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(stored[i]);
        if (c == '%') {
            if (i + 2 >= stored.size() || !UpperHex(stored[i + 1]) || !UpperHex(stored[i + 2])) std::abort();
            i += 2;
        } else if (!Kept(c)) {
            std::abort();
        }
    }
    if (PercentDecode(ConstData(stored)) != PercentDecode(ConstData(name))) std::abort();
}

void CheckTag(const std::string& tag) {
    bool valid = !tag.empty() && tag.size() <= 64;
    for (unsigned char c : tag)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            valid = false;
    if (ActionShellCommand::IsValidSiteTag(tag.c_str()) != valid) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckSeconds(text);
    // The names and tags the commands see are tokens: C strings.
    const std::string token = text.substr(0, text.find('\0'));
    CheckName(token);
    CheckTag(token);
    return 0;
}
