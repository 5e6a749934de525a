// The "action-ui-1" flag reader on arbitrary bytes: it must stay inside the
// value, store only 0 or 1, store nothing unless the first flag was read,
// and answer true only with all three flags read, the same with the value
// given as a NUL-terminated copy.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/items/ActionData.h"
#include "actions/items/ParseActionUIFlags.h"

namespace {

struct Outcome {
    bool parsed;
    uint8_t flags[4];
};

Outcome Parse(ConstData value) {
    ActionData data;
    const bool parsed = ParseActionUIFlags(value, data);
    return {parsed, {data.m_uiGiven, data.m_uiRequireUser, data.m_uiPreview, data.m_uiCancellable}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const Outcome outcome = Parse(ConstData(data, static_cast<uint32_t>(size)));
    for (uint8_t flag : outcome.flags) {
        if (flag > 1) std::abort();
    }
    if (!outcome.flags[0] && (outcome.parsed || outcome.flags[1] || outcome.flags[2] || outcome.flags[3])) std::abort();

    const std::string copy(reinterpret_cast<const char*>(data), size);
    const Outcome again = Parse(ConstData(copy.c_str()));
    if (again.parsed != outcome.parsed) std::abort();
    for (int i = 0; i < 4; ++i) {
        if (again.flags[i] != outcome.flags[i]) std::abort();
    }
    return 0;
}
