#include "runtime/logs/NeutralizedLogText.h"

#include "runtime/logs/SecretText.h"

Stringy NeutralizedLogText(ConstData text) {
    Stringy safe = RedactUrlCredentials(text);
    safe.Replace('\r', ' ');
    safe.Replace('\n', ' ');
    return safe;
}
