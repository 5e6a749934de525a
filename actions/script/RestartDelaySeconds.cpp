#include "actions/script/RestartDelaySeconds.h"

#include <cstdlib>

uint32_t RestartDelaySeconds(const char* text) {
    // strtoul's overflow value is capped like any other large number.
    const unsigned long seconds = std::strtoul(text, nullptr, 10);
    return seconds > cMaxRestartSeconds ? cMaxRestartSeconds : static_cast<uint32_t>(seconds);
}
