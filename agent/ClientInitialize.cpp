#include "agent/ClientInitialize.h"

#include <clocale>
#include <cstring>
#include <string>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/SelectDownloadModule.h"
#include "actions/lifecycle/ActionManager.h"
#include "agent/ClientShutdown.h"
#include "agent/SiteSubscription.h"
#include "agent/UICacheRebuild.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "evaluation/loading/InspectorLoader.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/loading/WinVersion.h"
#include "evaluation/content/MessageCache.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/strings/ClientVersion.h"
#include "foundation/streams/DataReceiver.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/ReadFile.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/processes/MemoryFullError.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/SystemRequirements.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "sites/gathering/ValidFileList.h"
#include "sites/masthead/InvalidMastheadError.h"
#include "sites/masthead/Masthead.h"
#include "sites/operators/MastheadOperatorSetManager.h"
#include "sites/subscribing/ResolveCustomSites.h"
#include "uilink/UIMainInterface.h"

namespace {

// The stop reasons of start-up's own steps.
constexpr StopReason cMinimumRequirements = 17;
constexpr StopReason cStorageCreation = 20;
constexpr StopReason cMastheadLoadFailed = 21;
constexpr StopReason cMastheadLoadUnexpected = 22;
constexpr StopReason cActionSiteCreationFailed = 23;
constexpr StopReason cNoActionSite = 24;
constexpr StopReason cSitesUnexpected = 25;

constexpr int32_t cDefaultRemindIntervalSeconds = 1800;

struct RevocationReadCounters {
    static constexpr const char* fileError = "Revocation_Read_FileIOError";
    static constexpr const char* openSSLError = "Revocation_Read_OpenSSLError";
    static constexpr const char* zerosError = "Revocation_Read_ZerosError";
    static constexpr const char* otherError = "Revocation_Read_OtherError";
    static constexpr const char* unknownError = "Revocation_Read_UnknownError";
};

void Stop(StopReason reason) { ControlManager::The().SetStopRequest(reason); }
void Balance() { ClientCpuBudget::The().Balance(0); }

// Whether every byte pushed through is zero (an empty file counts).
class ZeroBytesReceiver : public DataReceiver {
public:
    using DataReceiver::Receive;
    void Receive(ConstData data) override {
        for (uint32_t i = 0; i < data.Length() && m_zeros; ++i) m_zeros = data[i] == 0;
    }
    bool OnlyZeros() const { return m_zeros; }

private:
    bool m_zeros = true;
};

// A store file overwritten with zeros (a crash in the middle of a write on
// some file systems) reads as an OpenSSL failure; it is counted apart.
bool FilledWithZeros(const FileLocation& file) {
    try {
        ZeroBytesReceiver receiver;
        ReadFile(file, receiver, 0);
        return receiver.OnlyZeros();
    } catch (const FileIOError&) {
        return false;
    }
}

void LoadRevocationStore() {
    using Counters = RevocationReadCounters;
    const FileLocation file = OptionsManager::The().GetRevocationLocation();
    try {
        LoadRevocations(file, X509RevocationStore::The());
    } catch (const FileIOError& error) {
        CountRevocationError(Counters::fileError, error.what());
    } catch (const OpenSSLError& error) {
        CountRevocationError(Counters::openSSLError, error.what());
        if (FilledWithZeros(file)) CountRevocationError(Counters::zerosError, "Revocation file filled with zeros");
    } catch (const DebuggableException& error) {
        CountRevocationError(Counters::otherError, error.what());
    } catch (...) {
        // Counted as an unknown error, which the counters show.
        CountRevocationError(Counters::unknownError, "");
    }
}

bool BindEngineAndStorage(WinVersion& version) {
    if (!HasMinimumSystemRequirements()) {
        EMsg::MinimumSystemRequirements();
        Stop(cMinimumRequirements);
        return false;
    }
    AddApplicationToModuleList();
    version = WinVersionFromString(cClientVersionText, static_cast<uint32_t>(std::strlen(cClientVersionText)));
    // A missing engine (18) and one of another name or version, or that does
    // not load (19), set their stop reasons there.
    if (!RawInspectorEvaluator::BindEngine(version)) return false;
    EMsg::SetStateRunning();
    Balance();
    if (!StoragePath::Create()) {
        EMsg::StorageCreationError();
        Stop(cStorageCreation);
        return false;
    }
    return true;
}

void ReportUnloadableSite(const Stringy& name, const URL& locator) { EMsg::MessageLoadSiteFailed(name, locator); }

bool LoadMasthead(Masthead& masthead, FileLocation& mastheadFile) {
    try {
        mastheadFile = UnixPlatform::ActionMasthead();
        if (LoadActionSiteMasthead(masthead, mastheadFile)) return true;
        EMsg::DebugMessage("Failed to load action site masthead.");
        EMsg::FailedToLoadActionSite();
        Stop(cMastheadLoadFailed);
        return false;
    } catch (...) {
        EMsg::DebugMessage("Unexpected error loading action site masthead.");
        EMsg::FailedToLoadActionSite();
        Stop(cMastheadLoadUnexpected);
        return false;
    }
}

// Null with stop reason 23 when the site cannot be created from the masthead.
Site* CreateActionSite(const FileLocation& mastheadFile, bool& failed) {
    try {
        return AddSiteFromMasthead(mastheadFile, true);
    } catch (...) {
        EMsg::DebugMessage("Failed to add action site from masthead");
        Stop(cActionSiteCreationFailed);
        failed = true;
        return nullptr;
    }
}

void ReinitializeAfterLoadFailure() {
    EMsg::DebugMessage("Failed Loading Action Site.  Automatically reinitialize.");
    OptionsManager::The().SetFullReportNeeded(true);
}

// The stored action site, or one made afresh from the masthead when there is
// none or it does not load. failed is set with stop reason 23.
Site* LoadActionSite(const FileLocation& mastheadFile, const Masthead& masthead, bool& failed) {
    EMsg::DebugMessage("Adding sites");
    const SiteMap* record = SiteMapHolder::SearchForSiteLocator(masthead.GatherURL());
    if (!record) return CreateActionSite(mastheadFile, failed);
    const Stringy name = record->Name();
    try {
        Site* site = Site::Load(name, nullptr);
        if (site) ApplyActionSiteMasthead(masthead);
        return site;
    } catch (const NoAuthorizedSignature& error) {
        EMsg::MastheadInvalidSignature(error.what());
    } catch (const InvalidMastheadError&) {
        EMsg::MastheadLoadFailure();
    } catch (const DebuggableException&) {
        // Any other reason the stored site cannot be read: it is made anew.
    }
    ReinitializeAfterLoadFailure();
    return CreateActionSite(mastheadFile, failed);
}

// Forgets the deployment's registration so the next registration starts over.
void ForgetRegistration() {
    OptionsManager& options = OptionsManager::The();
    options.SetComputerId(0);
    options.SetRegistrationCount(0);
    options.SetFullReportNeeded(true);
}

void LoadOtherSites(const Site& actionSite) {
    const SiteMap* next = nullptr;
    for (const SiteMap* record = SiteMapHolder::First(); record; record = next) {
        // Loading may drop the record; nothing of it is read afterwards.
        next = record->Next();
        Balance();
        if (record->SiteLocator() == actionSite.SiteLocator() || Site::FindSite(record->SiteLocator())) continue;
        const Stringy name = record->Name();
        const URL locator = record->SiteLocator();
        OptionsManager& options = OptionsManager::The();
        try {
            Site* site = Site::Load(name, &actionSite);
            if (!site) {
                options.SetFullReportNeeded(true);
                EMsg::FailedToLoadSite(name, locator);
                continue;
            }
            if (site->IsOperatorSite() || site->IsCustomSite() || site->GetMastheadType() != cActionSite) continue;
            // An action site of another deployment: this agent was moved.
            Site::DeleteSite(*site);
            ControlManager::The().SetHardClientResetPending();
            ControlManager::The().ForceRelaySelect();
            ForgetRegistration();
            Log::MakeEntry("Old action site url mismatch, starting client reset");
        } catch (const MastheadNotRelevant&) {
            options.SetFullReportNeeded(true);
            EMsg::MastheadNotRelevant(name, locator);
        } catch (const NoAuthorizedSignature& error) {
            options.SetFullReportNeeded(true);
            EMsg::MastheadInvalidSignature(error.what());
            EMsg::FailedToLoadSite(name, locator);
        } catch (const InvalidMastheadError&) {
            options.SetFullReportNeeded(true);
            EMsg::MastheadLoadFailure();
            EMsg::FailedToLoadSite(name, locator);
        } catch (const DebuggableException&) {
            options.SetFullReportNeeded(true);
            EMsg::FailedToLoadSite(name, locator);
        }
    }
}

// The installed masthead replaced the one the site was gathered with: keys
// that still verify the stored file list take the new masthead in place;
// other keys mean another deployment and a hard reset.
void TakeChangedMasthead(const Site& actionSite, const FileLocation& mastheadFile) {
    const FileLocation local = actionSite.LocalDirectory();
    const FileLocation stored = StoragePath::SiteMastheadLocation(local);
    if (FileUtilities::SameFileContent(stored, mastheadFile)) return;
    EMsg::DebugMessage("Action site masthead changed");
    if (!ValidFileList(mastheadFile, StoragePath::SiteFileList(local))) {
        Log::MakeEntry("Action site masthead keys are not compatible, starting client reset");
        ControlManager::The().SetHardClientResetPending();
        ForgetRegistration();
        return;
    }
    EMsg::DebugMessage("Action site masthead keys are compatible");
    const FileLocation alternate = StoragePath::SiteAlternateMastheadLocation(local);
    FileUtilities::ForceNonexistence(stored);
    FileUtilities::ForceNonexistence(alternate);
    FileUtilities::ForceCopyFile(mastheadFile, stored);
    FileItem existing;
    if (!existing.TryToGet(alternate)) FileUtilities::ForceCopyFile(mastheadFile, alternate);
}

// The site registry, the action site and every other site; false with the
// stop reason set.
bool LoadSites(const FileLocation& mastheadFile, const Masthead& masthead) {
    try {
        bool failed = false;
        Site* site = LoadActionSite(mastheadFile, masthead, failed);
        if (failed) return false;
        if (!site) {
            EMsg::FailedToLoadActionSite();
            Stop(cNoActionSite);
            return false;
        }
        site->SetMasterActionType();
        ActionManager::The().SetActionSite(site);
        EMsg::DebugMessage("Adding sites in map");
        LoadOtherSites(*site);
    } catch (...) {
        EMsg::DebugMessage("Unexpected error loading sites.");
        Stop(cSitesUnexpected);
        return false;
    }
    try {
        TakeChangedMasthead(*ActionManager::The().GetActionSite(), mastheadFile);
    } catch (...) {
        EMsg::FailedToLoadActionSite();
        Stop(cSitesUnexpected);
        return false;
    }
    return true;
}

// The managers the loop drives, made here on their first use, and the
// background evaluation pool over the engine context.
void MakeManagers() {
    Balance();
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.RefreshConflictTable();
    table.RefreshTrickleConflictTable();
    SelectDownloadModule();
    // The sites loaded so far are no news to the first evaluation pass.
    AdvicePool::ClearSiteChange();
    NotationCache::TheNotationCache();
    MessageCache::TheMessageCache();
    GatherManager::The();
    EvaluationManager::The();
    AdvicePool::Start(TavrelContext::The());

    const FileLocation& global = StoragePath::GetGlobalLocation();
    ClientDownloadManager& downloads = ClientDownloadManager::The();
    downloads.SetStoragePath(FileLocation(global, StoragePath::cRESERVED_DIRECTORY_DOWNLOAD));
    downloads.SetCacheLoc(FileLocation(global, StoragePath::cRESERVED_DIRECTORY_CACHE));
}

void SubscribeOperatorAndCustomSites(const FileLocation& mastheadFile, const Masthead& masthead) {
    const Site* actionSite = ActionManager::The().GetActionSite();
    mastheadOperatorSetManager.UpdateSet(mastheadFile, masthead);
    mastheadOperatorSetManager.ResolveOperatorSites(mastheadFile, actionSite->SiteLocator());
    ResolveCustomSites();
}

std::string StoreText(ClientSettingId id) { return ReadStoreTextSetting(id).CString(); }

bool SameWord(const std::string& text, const char* word) {
    return Ascii::EqualIgnoringCase(ConstData(text.c_str()), ConstData(word));
}

TrayMode ReadTrayMode() {
    const std::string mode = StoreText(ClientSettingId::ActionTrayMode);
    if (SameWord(mode, "NoTray")) return TrayMode::NoTray;
    if (SameWord(mode, "ActionsTray")) return TrayMode::ActionsTray;
    if (SameWord(mode, "AlwaysTray")) return TrayMode::AlwaysTray;
    return TrayMode::OffersTray;
}

BalloonMode ReadBalloonMode() {
    const std::string mode = StoreText(ClientSettingId::ActionBalloonMode);
    if (SameWord(mode, "NoBalloon")) return BalloonMode::NoBalloon;
    if (SameWord(mode, "AlwaysBalloon")) return BalloonMode::AlwaysBalloon;
    return BalloonMode::HalfBalloon;
}

}  // namespace

bool Initialize() {
    SetNewHandler();
    WinVersion version;
    if (!BindEngineAndStorage(version)) return false;

    OptionsManager::The().TransferOldActionLock();
    LoadInspectors(version);
    LoadRevocationStore();

    SiteMapHolder::FindAll(true, nullptr, &ReportUnloadableSite);
    Balance();

    Masthead masthead;
    FileLocation mastheadFile;
    if (!LoadMasthead(masthead, mastheadFile)) return false;
    if (!LoadSites(mastheadFile, masthead)) return false;

    MakeManagers();
    SubscribeOperatorAndCustomSites(mastheadFile, masthead);
    return true;
}

void InitializeClientUI(Site* actionSite, bool noServiceContext, bool secondFlag) {
    const std::string userHistoryMode = StoreText(ClientSettingId::ActionHistoryModeUser);
    const std::string techHistoryMode = StoreText(ClientSettingId::ActionHistoryModeTech);
    RebuildUICache(actionSite);

    OptionsManager& options = OptionsManager::The();
    int32_t remindSeconds = options.GetPostponedActionRemindIntervalSeconds();
    if (remindSeconds < 0) remindSeconds = cDefaultRemindIntervalSeconds;
    const TimeInterval remindInterval = TimeInterval::Seconds(remindSeconds);
    NullOr<TimeObject> remindTime;
    Instant remindAt;
    if (options.GetPostponedActionRemindTime(remindAt)) remindTime = TimeObject(remindAt, TimeZone());

    const TrayMode trayMode = ReadTrayMode();
    const BalloonMode balloonMode = ReadBalloonMode();
    ActionManager::The().SetCanDisplayOffers(false);

    const Stringy uiArgument = ReadTextSettingOrDefault(ClientSettingId::ActionUIArg);
    const uint32_t userDays = ReadNumberSetting(ClientSettingId::ActionHistoryDisplayDaysUser);
    const uint32_t techDays = ReadNumberSetting(ClientSettingId::ActionHistoryDisplayDaysTech);
    const bool allowSnooze = ReadStoreYesNoSetting(ClientSettingId::ActionUIAllowSnooze);
    const bool alwaysTopmost = ReadStoreYesNoSetting(ClientSettingId::ActionUIAlwaysTopmost);
    const bool singleSummary = ReadStoreYesNoSetting(ClientSettingId::ActionDisplaySingleActionSummary);
    const std::string enableMode = StoreText(ClientSettingId::ActionUIEnableMode);
    const std::string missingHoldMode = StoreText(ClientSettingId::ActionUIMissingHoldMode);

    UIMainInitialize(StoragePath::GetUIAppLocation(), StoragePath::GetUICacheLocation(),
                     StoragePath::GetUISessionLocation(), remindTime, remindInterval, uiArgument.CString(),
                     noServiceContext, StoragePath::GetActionHistoryLocation(), userHistoryMode, techHistoryMode,
                     static_cast<long>(userDays), static_cast<long>(techDays), secondFlag, trayMode, balloonMode,
                     false, allowSnooze, alwaysTopmost, singleSummary, options.GetActionLocaleEnable(), enableMode,
                     missingHoldMode);
}

void ApplyActionLocale() {
    if (!OptionsManager::The().GetActionLocaleEnable()) return;
    Stringy locale;
    bool exists = false;
    if (ReadTextSetting(ClientSettingId::ActionLocale, locale, &exists) && exists) {
        std::setlocale(LC_CTYPE, locale.CString());
        return;
    }
    std::setlocale(LC_CTYPE, "");
}
