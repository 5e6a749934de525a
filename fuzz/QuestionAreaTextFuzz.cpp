// What xQuz's window makes of outside text: a loaded file's bytes become the
// question area's text (up to the first NUL, without carriage returns, every
// other byte kept in order), and the file-name field's text gives the name
// after its ten-byte prefix, the field being prefix and name again.
#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "questiontools/QuestionAreaText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > UINT32_MAX) return 0;
    const std::string input(reinterpret_cast<const char*>(bytes), size);

    const std::string shown = QuestionAreaText::FromFile(ConstData(input.data(), static_cast<uint32_t>(input.size())));
    std::string expected;
    for (char c : input) {
        if (c == '\0') break;
        if (c != '\r') expected += c;
    }
    if (shown != expected) __builtin_trap();
    if (QuestionAreaText::FromFile(ConstData(shown.data(), static_cast<uint32_t>(shown.size()))) != shown)
        __builtin_trap();

    const std::string name = QuestionAreaText::FileNameOf(input);
    const size_t prefix = QuestionAreaText::cFileNamePrefix.size();
    if (input.size() <= prefix ? !name.empty() : input.substr(0, prefix) + name != input) __builtin_trap();
    if (QuestionAreaText::EndsInLineBreak(input) != (!input.empty() && input.back() == '\n')) __builtin_trap();
    return 0;
}
