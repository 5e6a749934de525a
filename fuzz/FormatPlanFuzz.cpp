// Translation plans on arbitrary ".xlat" text (the input cut at 0 bytes:
// the file, a key, then up to three values): every key the file holds, and
// the extra key, composed through its plan gives the same text or the same
// exception as composing it without one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/ZeroSeparatedParts.h"
#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/UFormat.h"

namespace {
std::string Outcome(const FormatPlusArguments<0>& text, const std::vector<UStringRef<UTF8>>& v) {
    try {
        AutoUString<UTF8> r;
        switch (v.size()) {
        case 0: r = MakeUString(text); break;
        case 1: r = MakeUString(AppendArgument(text, v[0])); break;
        case 2: r = MakeUString(AppendArgument(AppendArgument(text, v[0]), v[1])); break;
        default: r = MakeUString(AppendArgument(AppendArgument(AppendArgument(text, v[0]), v[1]), v[2])); break;
        }
        return "=" + std::string(reinterpret_cast<const char*>(r.Begin()), r.Length());
    } catch (const DebuggableException& e) {
        return e.what();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<UStringRef<UTF8>> parts = ZeroSeparatedParts(data, size, 5);
    if (parts.size() < 2) return 0;
    // parts[0] is an xlat text; parts[1] a key; the rest values.
    const FormatOverrideSet set(parts[0]);
    FormatOverrideContext context;
    const FormatOverrideScope scope(set, context);
    const std::vector<UStringRef<UTF8>> values(parts.begin() + 2, parts.end());
    std::vector<UStringRef<UTF8>> keys{parts[1]};
    for (const auto& pair : set.Pairs()) keys.push_back(pair.key);
    for (const UStringRef<UTF8> key : keys) {
        const FormatPlusArguments<0> fast = UFormat(key, key, context);
        FormatPlusArguments<0> plain = fast;
        plain.plan = nullptr;
        if (Outcome(fast, values) != Outcome(plain, values)) std::abort();
    }
    return 0;
}
