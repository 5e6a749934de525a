// The relay's upload reply ("Success=<held>,<rate>,<limit>") on arbitrary
// bytes: the form must follow from the prefix and the commas alone, a good
// reply's values must be the digit runs of its fields, and nothing may read
// past the value.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "reporting/uploads/UploadResult.h"

namespace {

// The first digit run of the text, as far as 64 bits go (saturating).
uint64_t FirstRun(const std::string& text) {
    size_t at = text.find_first_of("0123456789");
    if (at == std::string::npos) return 0;
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // A heap copy of exactly the value, so a read past its end is caught.
    const std::string value(reinterpret_cast<const char*>(data), size);
    const UploadResult result = UploadResult::Parse(ConstData(value.data(), static_cast<uint32_t>(value.size())));

    const bool prefixed = value.size() >= 8 && value.find('\0') >= 8 && strncasecmp(value.c_str(), "Success=", 8) == 0;
    if (!prefixed) {
        if (result.form != UploadResult::Form::cNoSuccess) std::abort();
        return 0;
    }
    const std::string fields = value.substr(8);
    const size_t first = fields.find(',');
    const size_t second = first == std::string::npos ? first : fields.find(',', first + 1);
    if (first == std::string::npos) {
        if (result.form != UploadResult::Form::cNoFirstComma) std::abort();
        return 0;
    }
    if (second == std::string::npos) {
        if (result.form != UploadResult::Form::cNoSecondComma) std::abort();
        return 0;
    }
    if (result.form != UploadResult::Form::cGood) std::abort();
    const uint64_t limit = FirstRun(fields.substr(second + 1));
    if (result.held != FirstRun(fields.substr(0, first)) ||
        result.rate != FirstRun(fields.substr(first + 1, second - first - 1)) ||
        result.limit != (limit > UINT32_MAX ? UINT32_MAX : limit)) {
        std::abort();
    }
    return 0;
}
