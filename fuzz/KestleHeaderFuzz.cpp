// The engine's header-field callback (KRGetKestleHeader) over arbitrary
// header text: walking the fields with an empty name, each answer's value
// and rest lie inside the text and the walk moves forward; a named search
// over the same text stays inside it too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "evaluation/context/TavrelContext.h"

namespace {

bool Inside(const InspectorSpan& span, const std::string& text) {
    if (!span.begin) return true;
    return span.begin >= text.data() && span.end <= text.data() + text.size() && span.begin <= span.end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const InspectorCallbacks callbacks = TavrelContext::MakeCallbacks();
    const std::string text(reinterpret_cast<const char*>(data), size);
    InspectorSpan rest = {text.data(), text.data() + text.size()};
    for (int field = 0; field <= static_cast<int>(size); ++field) {
        InspectorSpan name = {nullptr, nullptr}, value = {nullptr, nullptr}, next = {nullptr, nullptr};
        const bool more = callbacks.KRGetKestleHeader(rest, &name, &value, &next);
        if (!Inside(name, text) || !Inside(value, text) || !Inside(next, text)) std::abort();
        if (!more) break;
        if (next.begin <= rest.begin) std::abort();  // the walk must move on
        rest = next;
    }
    const std::string wanted = "x-relevant-when";
    InspectorSpan name = {wanted.data(), wanted.data() + wanted.size()};
    InspectorSpan value = {nullptr, nullptr}, next = {nullptr, nullptr};
    callbacks.KRGetKestleHeader(InspectorSpan{text.data(), text.data() + text.size()}, &name, &value, &next);
    if (!Inside(value, text) || !Inside(next, text)) std::abort();
    return 0;
}
