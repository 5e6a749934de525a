#include "agent/RegistrationManager.h"

#include "foundation/languages/TextToTime.h"
#include "foundation/time/TimeZone.h"

namespace {

RegistrationManager::Clock gClock = &Instant::Now;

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
