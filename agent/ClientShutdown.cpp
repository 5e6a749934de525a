#include "agent/ClientShutdown.h"

#include <exception>
#include <string>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/script/ActionShellCommand.h"
#include "agent/SiteSubscription.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/relay/RelaySelector.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/errors/CaughtException.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/processes/SingleInstance.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"

namespace {

// Which way a revocation-store failure went: the counters are named after
// the direction and the failure's family.
struct RevocationCounters {
    const char* fileError;
    const char* openSSLError;
    const char* otherError;
    const char* unknownError;
};

constexpr RevocationCounters cWriteCounters = {"Revocation_Write_FileIOError", "Revocation_Write_OpenSSLError",
                                               "Revocation_Write_OtherError", "Revocation_Write_UnknownError"};

// Background evaluation is held for the whole reset; the walk only exists
// once start-up has made the pool.
void StopBackgroundEvaluation() {
    if (AdvicePool::Exists()) AdvicePool::TheAdvicePool().StopIdle();
}
void StartBackgroundEvaluation() {
    if (AdvicePool::Exists()) AdvicePool::TheAdvicePool().StartIdle();
}

void DeleteEverySite() {
    for (Site* site = Site::list; site;) {
        Site* next = site->Next();
        AdvicePool::DeleteSite(*site);
        site = next;
    }
}

void ForgetRelays(OptionsManager& options) {
    ControlManager::The().ClearSelectedRelay();
    const Stringy none;
    options.SetPrimaryDownloadRelayUrl(none);
    options.SetSecondaryDownloadRelayUrl(none);
    options.SetManualRelayList(none);
    options.SetFailoverRelayUrl(none);
}

void RecreateActionSite() {
    try {
        Site* site = AddSiteFromMasthead(UnixPlatform::ActionMasthead(), true);
        if (!site) return;
        site->SetMasterActionType();
        ActionManager::The().SetActionSite(site);
        site->MarkForAutomaticGather();
    } catch (...) {
        // A masthead that no longer yields a site is reported below as the
        // missing action site; the reset's caller stops the agent.
    }
}

void Announce(const char* step) { EMsg::DebugMessage(step); }

// The client log was closed by the last release step: written and closed again.
void LogEndOfRunFailure(const char* what) {
    const std::string line = std::string("RegistrationManager: clock shift not stored at the end of the run: ") + what;
    Log::MakeEntry(line.c_str());
    Log::Close();
}

}  // namespace

void CountRevocationError(const char* name, const char* detail) {
    auto& store = UnixPlatform::ZIVGlobalOptionStore();
    bool found = false;
    uint32_t count = store.GetUInt32(name, found);
    if (!found) count = 0;
    store.SetUInt32(name, count + 1);
    const std::string line = std::string(name) + ":" + detail;
    Log::MakeEntry(line.c_str());
}

void SaveRevocations() {
    try {
        StoreRevocations(OptionsManager::The().GetRevocationLocation(), X509RevocationStore::The());
    } catch (const FileIOError& error) {
        CountRevocationError(cWriteCounters.fileError, error.what());
    } catch (const OpenSSLError& error) {
        CountRevocationError(cWriteCounters.openSSLError, error.what());
    } catch (const DebuggableException& error) {
        CountRevocationError(cWriteCounters.otherError, error.what());
    } catch (...) {
        // Counted as an unknown error, which the counters show.
        CountRevocationError(cWriteCounters.unknownError, "");
    }
}

void FinishRun() {
    if (RegistrationManager::Exists()) {
        try {
            RegistrationManager::The().EndOfRun();
        } catch (const std::exception& error) {
            LogEndOfRunFailure(error.what());
        } catch (...) {
            LogEndOfRunFailure(CurrentExceptionName().Text());
        }
    }
    if (ReportManager::Exists()) ReportManager::The().EndOfRun();
}

void Uninitialize() {
    Announce("StopActiveAction");
    ActionManager::The().StopActiveAction();
    Announce("SaveChangedSites");
    ControlManager::The().SaveChangedSites();
    Announce("AdvicePool::DestroyAll");
    AdvicePool::DestroyAll();
    Announce("AdviceList::ReleaseAll");
    AdviceList::ReleaseAll();
    Announce("SiteMapHolder::ReleaseAll");
    SiteMapHolder::ReleaseAll();
    Announce("Releasing Single Instance lock.");
    ReleaseSingleInstanceLock();
    Announce("Uninitialize() complete");
}

bool ResetClient(ClientMeasureLogger& logger) {
    Log::MakeEntry("Client resetting");
    StopBackgroundEvaluation();
    ScopeExit restart([] { StartBackgroundEvaluation(); });

    OptionsManager& options = OptionsManager::The();
    ControlManager& control = ControlManager::The();
    options.SetFullReportNeeded(true);
    const bool hard = control.GetHardClientResetPending();
    control.ClearClientResetPending();

    RelaySelector::The().Uninitialize();
    control.RunUnregistered(false);
    control.ClearAllowGather();
    options.SetReportSequenceNumber(1);
    options.SetLastFullReportSequenceNumber(1);

    // The running action ends before its site and files go.
    ActionManager& actions = ActionManager::The();
    actions.StopActiveAction();
    ClientDownloadManager::The().Reset();
    logger.Reset();

    DeleteEverySite();
    actions.SetActionSite(nullptr);
    ActionShellCommand::ResetSettingsEffectiveDates();
    if (hard) ForgetRelays(options);
    AdvicePool::RaiseSiteChange();

    RecreateActionSite();
    if (!actions.GetActionSite()) {
        EMsg::FailedToLoadActionSite();
        return false;
    }
    control.ForceRelaySelect();
    return true;
}
