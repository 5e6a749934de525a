#include "agent/relay/RegistrationManager.h"

#include <sys/time.h>

#include <cstdint>

#include "foundation/languages/TextToTime.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeZone.h"
#include "evaluation/WinVersion.h"
#include "runtime/options/OptionsManager.h"

namespace {

RegistrationManager::Clock gClock = &Instant::Now;

bool SetSystemClock(Instant time) {
    const int64_t microseconds = time.Microseconds();
    timeval value{};
    value.tv_sec = static_cast<time_t>(microseconds / 1000000);
    value.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
    return settimeofday(&value, nullptr) == 0;
}

RegistrationManager::SystemClockSetter gSystemClockSetter = &SetSystemClock;
// The first server version that reads query fields joined by "&".
constexpr uint64_t cFirstUnbrokenMajor = 6;

WinVersion ServerVersion() {
    const Stringy version = OptionsManager::The().GetRegistrationServerVersionString();
    return WinVersionFromString(version.CString(), version.GetLength());
}

}  // namespace

Instant RegistrationManager::GetApparentServerDate() { return gClock(); }

bool RegistrationManager::IsExpired(ConstData dateText) {
    try {
        const Instant end(TextToTime(dateText, TimeZone::Local()));
        return !(GetApparentServerDate() < end);
    } catch (const DebuggableException&) {
        return false;
    }
}

void RegistrationManager::SetClockForTesting(Clock clock) { gClock = clock ? clock : &Instant::Now; }

bool RegistrationManager::IsEncryptionCompatible() { return WinVersion(7, 1, 1, 0) <= ServerVersion(); }

bool RegistrationManager::IsUploadCompatible() { return WinVersion(4, 1, 3, 3) < ServerVersion(); }

bool RegistrationManager::IsActivationsCompatible() { return WinVersion(6, 0, 0, 165) <= ServerVersion(); }

bool RegistrationManager::SyncToServerTime() { return gSystemClockSetter(GetApparentServerDate()); }

void RegistrationManager::SetSystemClockSetterForTesting(SystemClockSetter setter) {
    gSystemClockSetter = setter ? setter : &SetSystemClock;
}

bool RegistrationManager::ServerNeedsBrokenUrls() {
    const Stringy version = OptionsManager::The().GetRegistrationServerVersionString();
    const char* text = version.CString();
    if (*text < '0' || *text > '9') return false;
    uint64_t major = 0;
    for (; *text >= '0' && *text <= '9' && major < cFirstUnbrokenMajor; ++text) major = major * 10 + (*text - '0');
    return major < cFirstUnbrokenMajor;
}

// SKELETON: placeholders until the registration conversation is built.
RegistrationManager& RegistrationManager::The() {
    static RegistrationManager manager;
    return manager;
}

bool RegistrationManager::Register(const Stringy&, bool& relayRefused, bool&, uint16_t, uint16_t,
                                   ClientMeasureLogger&) {
    relayRefused = false;
    return false;
}

bool RegistrationManager::UseOldId(bool) { return false; }

bool RegisterAgent(const URL&, const FileLocation&, bool, ClientMeasureLogger&) { return false; }
