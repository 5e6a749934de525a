// The relevance engine for the libFuzzer targets that evaluate outside texts:
// the engine library built beside the target (<build>/lib/libEngine.so) and
// a context that reads nothing and ends an evaluation after a bounded amount
// of work (the language can ask for a lot: "whose" inside "whose" over long
// lists). For the libFuzzer targets only.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

#include "evaluation/loading/RawInspectorEvaluator.h"
#include "foundation/bytes/ConstData.h"

class BoundedContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() override { return ++m_ticks < cMaxTicks; }
    void ThrowInterruptingEvent() override { throw InspectorInterruption(); }
    void Restart() { m_ticks = 0; }

private:
    static constexpr uint32_t cMaxTicks = 20000;
    uint32_t m_ticks = 0;
};

// Loads <build>/lib/libEngine.so, the target being <build>/fuzz/<Name>Fuzz.
inline bool LoadBuiltEngine() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    std::string path(self, static_cast<size_t>(length));
    path = path.substr(0, path.rfind('/'));
    path = path.substr(0, path.rfind('/')) + "/lib/libEngine.so";
    return RawInspectorEvaluator::LoadEngine(FileLocation(path.c_str()), "libEngine.so");
}

// Aborts when an answer line holds a line break byte.
inline void TrapOnLineBreak(ConstData text) {
    for (uint32_t i = 0; i < text.Length(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') __builtin_trap();
    }
}
