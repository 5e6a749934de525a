#include "runtime/logs/NeutralizedLogText.h"

#include <cstring>

#include "runtime/logs/SecretText.h"

Stringy NeutralizedLogText(ConstData text) {
    Stringy safe = RedactUrlCredentials(text);
    // Most texts hold no line break; those are not scanned twice more.
    if (text.Length() == 0) return safe;
    if (!std::memchr(text.Start(), '\r', text.Length()) && !std::memchr(text.Start(), '\n', text.Length())) {
        return safe;
    }
    safe.Replace('\r', ' ');
    safe.Replace('\n', ' ');
    return safe;
}
