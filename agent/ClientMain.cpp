#include "agent/ClientMain.h"

#include <memory>
#include <optional>
#include <string>

#include "actions/lifecycle/ActionManager.h"
#include "agent/hooks/AgentHooks.h"
#include "agent/ClientInitialize.h"
#include "agent/ClientShutdown.h"
#include "agent/CryptographyStartup.h"
#include "agent/InterruptedAction.h"
#include "agent/MeasureLogStartup.h"
#include "agent/ServiceLoop.h"
#include "agent/commands/CommandPollingManager.h"
#include "agent/relay/RegistrationManager.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "foundation/strings/ClientVersion.h"
#include "formats/url/URLInfo.h"
#include "reporting/reports/ReportManager.h"
#include "reporting/uploads/ArchiveManager.h"
#include "reporting/uploads/UploadManager.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/TreeWriteAccess.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/processes/ProcessServices.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/processes/SingleInstance.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "runtime/threads/ClientCpuBudget.h"
#include "sites/Site.h"
#include "uilink/UIMainInterface.h"

namespace {

constexpr StopReason cNoInitialActionSite = 1;
constexpr StopReason cInitialRegistrationFailure = 2;
constexpr StopReason cInitialResetFailure = 3;
constexpr StopReason cUnexpectedError = 7;
constexpr StopReason cAlreadyRunning = 26;
constexpr StopReason cTopLevelError = 27;
constexpr StopReason cMissingMasthead = 29;
// The agent runs as root and what it stores, it evaluates and acts on: nobody
// but root may write any of it, whatever mask the agent was started with.
constexpr mode_t cAgentFileCreationMask = 022;
// The upload worker waits this long before its first piece.
constexpr uint32_t cUploadResumeSeconds = 30;

ControlManager& Control() { return ControlManager::The(); }

// Where start-up got to, which decides the release steps of the way out.
enum class Exit {
    AtStart,         // before Initialize: only the lock and the log
    Uninitialize,    // Initialize ran, the UI did not start
    Initialization,  // Initialize failed: the store is saved as well
    Loop,            // the loop ended
};

// The last steps of every way out but the refusal of a second instance.
StopReason Tail(const char* text, bool terminateUI, Stringy& reasonText) {
    Log::ClientShutdown(text);
    if (terminateUI) TerminateUI();
    reasonText = Stringy(text);
    ReleaseOnlyInstance();
    Log::Close();
    return Control().GetStopReason();
}

StopReason Leave(Exit exit, Stringy& reasonText) {
    if (exit == Exit::Initialization) SaveRevocations();
    if (exit == Exit::Loop) SaveRevocations();
    if (exit != Exit::AtStart) Uninitialize();
    const bool uiStarted = exit == Exit::Initialization || exit == Exit::Loop;
    return Tail(Control().GetStopReasonDescription(), uiStarted, reasonText);
}

// An exception escaped a step outside the loop's guarded ones: name a file
// error in the log, stop with reason 7 and leave without touching the
// content state, which may be what failed.
StopReason FatalError(Stringy& reasonText) {
    try {
        const char* name = FileErrorMessage::GetErrorMessage();
        const std::string line = std::string("Unhandled I/O error: ") + name;
        Log::MakeEntry(line.c_str());
    } catch (...) {
        // Not a file error: nothing more to say about it than the stop.
    }
    Control().SetStopRequest(cUnexpectedError);
    EMsg::UnexpectedError();
    return Tail(Control().GetStopReasonDescription(), true, reasonText);
}

void TellOptionsOfActionSite(const Site& site) {
    const URLInfo info(site.SiteLocator());
    std::optional<ConstData> scheme;
    if (info.HasScheme()) scheme = info.Scheme();
    std::optional<uint32_t> port;
    if (info.HasPort()) port = info.Port();
    OptionsManager::The().SetActionSiteInfo(scheme, info.Authority().Text(), port);
}

void StartUsageLogging(ServiceLoopState& state) {
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.RefreshConfigurationStatistics(
        FileLocation(StoragePath::GetGlobalLocation(), StoragePath::cRESERVED_USAGE_DIRECTORY_STATISTICS));
    state.appLoggingOn = table.ServerStatisticsEnabled() && RegistrationManager::IsappLoggingCompatible();
    StartMeasureLog(*state.logger, table, state.appLoggingOn);
    UpdateClientProcessTable(true);
    ClientCpuBudget::The().Balance(0);
}

void StartUploads(ServiceLoopState& state) {
    ArchiveManager::The();
    FileLocation chunkFile;
    TemporaryClientDataFileLocation(chunkFile, "upl");
    state.uploadManager = std::make_unique<UploadManager>(true, chunkFile);
    ApplyUploadManagerSettings(*state.uploadManager);
    if (Control().IsUnregistered() || !RegistrationManager::IsUploadCompatible()) return;
    OptionsManager& options = OptionsManager::The();
    options.BuildUploadParentRelay(state.parentRelay);
    state.uploadManager->SetParentRelay(state.parentRelay);
    state.uploadManager->SetAuthHandler(options.GetProxyUser(), options.GetProxyPass(), nullptr, nullptr,
                                        options.GetProxyServer(), options.GetProxyPort());
    state.uploadManager->Resume(cUploadResumeSeconds);
}

// The objects the loop's steps reach as singletons, made before the first
// cycle so that a construction failure is a start-up failure.
void MakeLoopManagers() {
    ReportManager::The();
    ActionManager::The();
}

// Start-up from the log's opening to the first cycle, the loop and the
// release of the loop's objects; the stop reason.
StopReason RunClient(void* serviceContext, Stringy& reasonText, const Instant& started) {
    ServiceLoopState state;
    state.unregisteredSince = started;
    OptionsManager& options = OptionsManager::The();
    EMsg::SetLogDetail();
    EMsg::Starting();
    Log::MakeEntry(cClientStartingText);
    ApplyActionLocale();
    EvaluationManager::The();
    options.SetRelayControlServer("");

    const FileLocation masthead = UnixPlatform::ActionMasthead();
    FileItem mastheadItem;
    if (!mastheadItem.TryToGet(masthead)) {
        Control().SetStopRequest(cMissingMasthead);
        const std::string text =
            std::string(Control().GetStopReasonDescription()) + " '" + masthead.FullPathName() + "'";
        return Tail(text.c_str(), false, reasonText);
    }
    // Reason 28 is set there.
    if (!SetUpCryptographyAtStartup()) return Leave(Exit::AtStart, reasonText);

    ClientCpuBudget::The().Balance(0);
    options.RefreshCommunicationControls();
    state.auth.Set(options.GetProxyUser(), options.GetProxyPass(), nullptr, nullptr, options.GetProxyServer(),
                   options.GetProxyPort());

    if (!Initialize()) return Leave(Exit::Initialization, reasonText);

    const Site* site = ActionManager::The().GetActionSite();
    EvaluationManager::ResetChangeWatcher();
    if (options.GetUseChangeWatcher()) {
        state.changeWatcherOn = true;
        EvaluationManager::InitChangeWatcher();
    }
    if (!site) {
        Control().SetStopRequest(cNoInitialActionSite);
        return Leave(Exit::Uninitialize, reasonText);
    }

    TellOptionsOfActionSite(*site);
    Control().InitIPAddressList();
    state.needRelaySelect = Control().InitLastRelaySelectTime(site->SiteDirectory(), site->UrlText().AsConstData());

    state.logger = &TheClientMeasureLogger();
    if (!RegisterAgent(site->SiteLocator(), site->SiteDirectory(), !state.needRelaySelect, *state.logger)) {
        Control().SetStopRequest(cInitialRegistrationFailure);
        return Leave(Exit::Uninitialize, reasonText);
    }
    StartUsageLogging(state);

    if (Control().GetClientResetPending() && !ResetClient(*state.logger)) {
        Control().SetStopRequest(cInitialResetFailure);
        return Leave(Exit::Uninitialize, reasonText);
    }
    site = ActionManager::The().GetActionSite();

    StartUploads(state);
    if (!Control().IsUnregistered()) EvaluationManager::SetProcessingAction();
    EvaluationManager::RestartSlow();
    Control().SetGatherAllPending(true);

    SettleInterruptedAction();
    ActionManager::The().InitPendingRestart();
    SaveRevocations();

    MakeLoopManagers();
    InitializeClientUI(const_cast<Site*>(site), serviceContext == nullptr, true);
    EMsg::DebugMessage("Entering service loop");
    RunServiceLoop(state);

    state.uploadManager.reset();
    state.logger->Shutdown();
    return Leave(Exit::Loop, reasonText);
}

StopReason GuardedClientMain(void* serviceContext, Stringy& reasonText) {
    // Before anything is created (the lock, the storage tree, the logs).
    FileUtilities::SetFileCreationMask(cAgentFileCreationMask);
    const Instant started = Instant::Now();
    Control();
    CommandPollingManager::The();
    InstallAgentHooks();
    PlatformStoragePathSetup();

    if (!IsOnlyInstance()) {
        // The running agent owns the log and the lock: write nothing.
        Control().SetStopRequest(cAlreadyRunning);
        reasonText = Stringy(Control().GetStopReasonDescription());
        ReleaseOnlyInstance();
        Log::Close();
        return cAlreadyRunning;
    }

    // A run started with a looser mask may have left the stored tree open to
    // others; what is replaced later keeps the bits of the file it replaces.
    // Named, not made: a data directory that cannot be made stops start-up later.
    TreeWriteAccess::RemoveOthersWriteAccess(
        FileLocation(StoragePath::GetStorageLocation(), StoragePath::cRESERVED_DIRECTORY_DATA));

    try {
        return RunClient(serviceContext, reasonText, started);
    } catch (...) {
        // FatalError logs the stop and, for a file error, its cause.
        return FatalError(reasonText);
    }
}

}  // namespace

StopReason ClientMain(void* serviceContext, Stringy& reasonText) {
    StopReason reason = cTopLevelError;
    try {
        reason = GuardedClientMain(serviceContext, reasonText);
    } catch (...) {
        // The stop reason says so; nothing above could log it.
        Control().SetStopRequest(cTopLevelError);
        reasonText = Stringy(ControlManager::StopReasonDescription(cTopLevelError));
    }
    FinishRun();
    return reason;
}
