/*
 * Runs the same FIPS refresh at three moments that differ only in what becomes of a false result:
 * start-up turns it into a stop request, the masthead replacement hands it to its caller, and the
 * setting change drops it.
 */
#include "agent/CryptographyStartup.h"

#include "crypto/trust/encryption/FipsModeDecision.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"
#include "runtime/options/PlatformSettings.h"
#include "crypto/masthead/TavrelCertificate.h"

namespace {

// "Failed setting up FIPS compatible OpenSSL".
constexpr StopReason cFipsSetupFailed = 28;

void LogLine(const char* line) { Log::MakeEntry(line); }

bool Refresh() { return RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), &LogLine); }

}  // namespace

bool SetUpCryptographyAtStartup() {
    if (!Refresh()) {
        ControlManager::The().SetStopRequest(cFipsSetupFailed);
        return false;
    }
    LogTrustAnchorState();
    return true;
}

bool RefreshCryptographyForNewMasthead() { return Refresh(); }

void RefreshCryptographyForSettingChange() { Refresh(); }
