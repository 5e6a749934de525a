// The format engine on arbitrary key, translation and values (the input cut
// at 0 bytes: key, translation, then up to four values): composing gives a
// text or one of the engine's own exceptions, never anything else; a key
// composed as its own format writes every literal byte of it; the one-walk
// path gives what binding and composing give, text or exception; the result
// then goes to the local encoding, which must never fail.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/ZeroSeparatedParts.h"
#include "notifyui/text/FormatErrors.h"
#include "notifyui/text/UFormat.h"

namespace {

bool IsEngineError(const DebuggableException& error) {
    return dynamic_cast<const BadFormatStringError*>(&error) || dynamic_cast<const ImproperFormatVariableName*>(&error) ||
           dynamic_cast<const UndefinedFormatVariable*>(&error) || dynamic_cast<const TooManyFormatArguments*>(&error) ||
           dynamic_cast<const TooFewFormatArguments*>(&error);
}

// The text composed, or the class name of what was thrown.
std::string Outcome(const std::function<AutoUString<UTF8>()>& compose) {
    try {
        const AutoUString<UTF8> text = compose();
        return "=" + std::string(reinterpret_cast<const char*>(text.Begin()), text.Length());
    } catch (const DebuggableException& error) {
        return error.what();
    }
}

// The one walk, where it answers, against binding and then composing.
void CompareWalks(UStringRef<UTF8> key, UStringRef<UTF8> format, const std::vector<UStringRef<UTF8>>& values) {
    const uint32_t count = static_cast<uint32_t>(values.size());
    bool answered = true;
    const std::string walked = Outcome([&] {
        AutoUString<UTF8> result;
        answered = ComposeInOneWalk(key, format, values.data(), count, result);
        return result;
    });
    if (!answered) return;
    const std::string plain = Outcome([&] {
        std::vector<FormatBinding> bindings(values.size());
        MakeFormatParameterBindings(key, values.data(), count, bindings.data());
        return ComposeFormat(format, FormatBindings{bindings.data(), bindings.data() + bindings.size()});
    });
    if (walked != plain) std::abort();
}

void Compose(UStringRef<UTF8> key, UStringRef<UTF8> format, const std::vector<UStringRef<UTF8>>& values) {
    std::vector<FormatBinding> bindings(values.size());
    MakeFormatParameterBindings(key, values.data(), static_cast<uint32_t>(values.size()), bindings.data());
    const AutoUString<UTF8> text =
        ComposeFormat(format, FormatBindings{bindings.data(), bindings.data() + bindings.size()});
    // Composing never loses the format's literal text.
    uint64_t literal = 0;
    for (UFormatIterator at(format); !at.AtEnd(); ++at) {
        if (!at.Segment().variable) literal += at.Segment().text.Length();
    }
    if (text.Length() < literal) std::abort();
    MakeLocalString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::vector<UStringRef<UTF8>> parts = ZeroSeparatedParts(data, size, 6);
    while (parts.size() < 2) parts.push_back(UStringRef<UTF8>{});
    const std::vector<UStringRef<UTF8>> values(parts.begin() + 2, parts.end());
    for (const UStringRef<UTF8> format : {parts[0], parts[1]}) {
        CompareWalks(parts[0], format, values);
        try {
            Compose(parts[0], format, values);
        } catch (const DebuggableException& error) {
            if (!IsEngineError(error)) std::abort();
        }
    }
    MakeLocalString(parts[0]);
    return 0;
}
