/*
 * Answers questions about the registration server from the replaceable clock and the stored
 * version text; neither answer is cached.
 */
#include "agent/RegistrationManager.h"

#include <cstdint>

#include "foundation/languages/TextToTime.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeZone.h"
#include "runtime/options/OptionsManager.h"

namespace {

RegistrationManager::Clock gClock = &Instant::Now;
// The first server version that reads query fields joined by "&".
constexpr uint64_t cFirstUnbrokenMajor = 6;

}  // namespace

Instant RegistrationManager::GetApparentServerDate() { return gClock(); }

bool RegistrationManager::IsExpired(ConstData dateText) {
    try {
        const Instant end(TextToTime(dateText, TimeZone::Local()));
        // The end itself counts as expired, since only an earlier date is still valid.
        return !(GetApparentServerDate() < end);
    } catch (const DebuggableException&) {
        return false;
    }
}

void RegistrationManager::SetClockForTesting(Clock clock) { gClock = clock ? clock : &Instant::Now; }

bool RegistrationManager::ServerNeedsBrokenUrls() {
    const Stringy version = OptionsManager::The().GetRegistrationServerVersionString();
    const char* text = version.CString();
    if (*text < '0' || *text > '9') return false;
    uint64_t major = 0;
    // Stops as soon as major reaches 6, so a long run of digits cannot overflow: "10" reads 1,
    // then 10, and is not old, while "5.1" stops at the dot with 5.
    for (; *text >= '0' && *text <= '9' && major < cFirstUnbrokenMajor; ++text) major = major * 10 + (*text - '0');
    return major < cFirstUnbrokenMajor;
}
