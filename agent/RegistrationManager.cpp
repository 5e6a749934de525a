#include "agent/RegistrationManager.h"

#include <cstdint>

#include "foundation/strings/Stringy.h"
#include "runtime/options/OptionsManager.h"

namespace {

// The first server version that reads query fields joined by "&".
constexpr uint64_t cFirstUnbrokenMajor = 6;

}  // namespace

bool RegistrationManager::ServerNeedsBrokenUrls() {
    const Stringy version = OptionsManager::The().GetRegistrationServerVersionString();
    const char* text = version.CString();
    if (*text < '0' || *text > '9') return false;
    uint64_t major = 0;
    for (; *text >= '0' && *text <= '9' && major < cFirstUnbrokenMajor; ++text) major = major * 10 + (*text - '0');
    return major < cFirstUnbrokenMajor;
}
