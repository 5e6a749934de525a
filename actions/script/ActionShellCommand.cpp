#include "actions/script/ActionShellCommand.h"

#include <pwd.h>
#include <strings.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/ConditionText.h"
#include "actions/script/DownloadCommandThread.h"
#include "actions/script/RestartDelaySeconds.h"
#include "actions/script/ThreadCommandState.h"
#include "actions/script/WaitCommandThread.h"
#include "crypto/trust/FipsModeDecision.h"
#include "evaluation/InspectorLoader.h"
#include "evaluation/MessageLocation.h"
#include "evaluation/OriginKestleID.h"
#include "evaluation/RelevanceSubstitution.h"
#include "evaluation/WinVersion.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/content/MessageFileLoop.h"
#include "evaluation/modules/NewModule.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/walk/AdvicePool.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "formats/url/HideURLCredentials.h"
#include "foundation/bytes/ByteSet.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/languages/TextToTime.h"
#include "foundation/strings/ClientVersion.h"
#include "foundation/strings/PercentCoding.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeObject.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlCommand.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/PortableThread.h"
#include "runtime/unix/ChildLauncher.h"
#include "runtime/unix/RestartPending.h"
#include "runtime/unix/UnixUserAccounting.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/subscribing/ResolveCustomSites.h"
#include "transport/http/TransportStatus.h"

namespace {

using CT = ActionShellParser::CommandType;

constexpr char cSucceeded[] = "Command succeeded";
constexpr char cFailed[] = "Command failed";
constexpr char cLockValueIndefinite[] = "true";
constexpr char cLockValueUnlocked[] = "false";

// The tokens of a text, taken with quotes removed from a copy of it.
class TextTokens {
public:
    explicit TextTokens(ConstData text) : m_text(MakeString(text)) {}
    const char* First() { return m_tokens.GetFirstArg(m_text.data(), false); }
    const char* Next() { return m_tokens.GetNextArg(false); }

private:
    std::string m_text;
    ArgParser m_tokens;
};

// The date of "on <date>" (on is the token read before it); null when the
// word or the date is missing, with what is missing in missing.
const char* EffectiveDate(const char* on, TextTokens& tokens, const char*& missing) {
    if (!on || std::strcmp(on, "on") != 0) {
        missing = "Missing 'on' keyword";
        return nullptr;
    }
    const char* date = tokens.Next();
    if (!date) missing = "Missing effective date";
    return date;
}

// Deletes the module stage directory and what it holds; a stage that cannot
// be deleted is left as it is: module add stages every file it commits.
void DeleteModuleStage() {
    try {
        const FileLocation& stage = StoragePath::GetModuleStageLocation();
        if (!FileItem().TryToGet(stage)) return;
        FileUtilities::DeleteBelowDataDirectoryTree(stage, nullptr);
    } catch (const DebuggableException&) {
        // Nothing to report to: the next action's command object tries again.
    }
}

// The failure detail of a download name that would leave the download folder.
constexpr char cInvalidDownloadName[] = "Download name is invalid.";

// The prefix and its detail in parentheses, when there is a detail.
std::string WithDetail(const char* prefix, const char* detail) {
    std::string text = prefix;
    if (detail && *detail) {
        text += " (";
        text += detail;
        text += ")";
    }
    return text;
}

}  // namespace

ActionShellCommand::ActionShellCommand(uint64_t actionId, uint32_t adviceIndex, Site* site, uint64_t originId,
                                       const DownloadConfiguration& downloadConfiguration,
                                       ActionParameterTable& parameters, DownloadList& downloadList)
    : m_actionId(actionId),
      m_downloadConfiguration(downloadConfiguration),
      m_parameters(parameters),
      m_downloadList(downloadList),
      m_adviceIndex(adviceIndex),
      m_site(site),
      m_originId(originId) {
    DeleteModuleStage();
}

ActionShellCommand::~ActionShellCommand() { DeleteModuleStage(); }

bool ActionShellCommand::Execute(ExecuteContext& context) {
    switch (GetCommandType()) {
        case CT::Comment:
            return true;
        case CT::SiteGatherSchedulePublisher:
            return SetScheduleOption(0);
        case CT::SiteGatherScheduleManual:
            return SetScheduleOption(2);
        case CT::SiteGatherScheduleDisable:
            return SetScheduleOption(3);
        case CT::ContinueIf:
            return ContinueIf();
        case CT::PauseWhile:
            return PauseWhile(context.paused);
        case CT::SetClock:
            return ActionCommandHooks::The().SyncToServerTime();
        case CT::Restart:
        case CT::Shutdown:
            return RestartOrShutdown(context);
        case CT::ActionLockUntil:
            return ActionLockUntil();
        case CT::ActionLockIndefinite:
            return ActionLockIndefiniteOrUnlock(cLockValueIndefinite);
        case CT::ActionUnlock:
            return ActionLockIndefiniteOrUnlock(cLockValueUnlocked);
        case CT::ActionRequiresRestart:
            return ActionRequiresRestart(false);
        case CT::ActionMayRequireRestart:
            return ActionRequiresRestart(true);
        case CT::ActionRequiresLogin:
        case CT::ActionParameterQuery:
            return ArgumentOnlySuccess();
        case CT::Parameter:
            return Parameter();
        case CT::NotifyClient:
            return NotifyClient();
        case CT::Download:
            return DownloadCommand(DownloadLine::Kind::Download, context);
        case CT::DownloadAs:
            return DownloadCommand(DownloadLine::Kind::DownloadAs, context);
        case CT::DownloadNowAs:
            return DownloadCommand(DownloadLine::Kind::DownloadNowAs, context);
        case CT::Prefetch:
            return Prefetch();
        case CT::ModuleDelete:
            return DeleteModule();
        case CT::ModuleAdd:
            return AddModule();
        case CT::ModuleCommit:
            return CommitModules();
        case CT::ArchiveNow:
            return RequestArchive();

        case CT::Delete:
            return Delete();
        case CT::Copy:
            return CopyOrMove(false);
        case CT::Move:
            return CopyOrMove(true);
        case CT::AppendFile:
            return AppendFile();
        case CT::CreateFileUntil:
            return CreateFileUntil(context);
        case CT::Run:
            return Run();
        case CT::Wait:
            return Wait(context);
        case CT::Extract:
            return Extract();
        case CT::Utility:
            return Utility();

        case CT::KestleDelete:
            return KestleTrash(true);
        case CT::KestleRestore:
            return KestleTrash(false);
        case CT::EnableGathering:
            return EnableGathering();
        case CT::Unsubscribe:
            return UnsubscribeCommand();
        case CT::Subscribe:
            return SubscribeCommand();
        case CT::SiteForceEvaluation:
            return ForceSiteEvaluation();
        case CT::SiteGatherScheduleSeconds:
            return GatherScheduleSeconds();
        case CT::Setting:
            return SettingCommand(false);
        case CT::SettingDelete:
            return SettingCommand(true);
        case CT::AdministratorAdd:
            return AdministratorCommand(true);
        case CT::AdministratorDelete:
            return AdministratorCommand(false);
        case CT::AdministrativeRightsEnable:
            return AdministrativeRights(true);
        case CT::AdministrativeRightsDisable:
            return AdministrativeRights(false);
        case CT::RelaySelect:
            return RelaySelect();
        case CT::CustomSiteSubscribe:
            return CustomSiteCommand(true);
        case CT::CustomSiteUnsubscribe:
            return CustomSiteCommand(false);

        // Recognised but without an implementation on this platform, and the
        // block keywords, which ProcessBlockControl consumes before a line
        // reaches Execute: fail without a log line. So does any code above 72.
        case CT::NoCommand:
        case CT::RegSet:
        case CT::RegDelete:
        case CT::KestleClose:
        case CT::BrowseTo:
        case CT::Dos:
        case CT::Script:
        case CT::Open:
        case CT::RunDetached:
        case CT::WaitDetached:
        case CT::If:
        case CT::ElseIf:
        case CT::Else:
        case CT::EndIf:
        case CT::RunHidden:
        case CT::WaitHidden:
        case CT::ActionUsesWow64Redirection:
        case CT::RegSet64:
        case CT::RegDelete64:
        case CT::Script64:
        case CT::ActionLaunchPreferenceLowPriority:
        case CT::ActionLaunchPreferenceNormalPriority:
            return false;
    }
    return false;
}

bool ActionShellCommand::CleanUp() {
    switch (GetCommandType()) {
        case CT::Download:
        case CT::DownloadAs:
        case CT::DownloadNowAs:
            return FinishDownload();
        case CT::Wait:
            return FinishWait();
        default:
            return true;
    }
}

Stringy ActionShellCommand::Echo() const {
    const char* keyword = KeywordOf(GetCommandType());
    if (!keyword) return Stringy();
    Stringy echo(keyword);
    echo += ' ';
    echo += GetArgument();
    return echo;
}

bool ActionShellCommand::Substitute(ConstData text, Stringy& out) const {
    NewEvaluationContext context(m_site ? m_site->GetSiteMap() : nullptr, m_adviceIndex, false);
    const uint64_t savedOrigin = OriginKestleID::m_originKestleID;
    ScopeExit restoreOrigin([savedOrigin] { OriginKestleID::m_originKestleID = savedOrigin; });
    OriginKestleID::m_originKestleID = m_originId;
    return RelevanceSubstitution::SubstituteStrings(text.Chars(), text.Length(), out);
}

bool ActionShellCommand::SubstituteArgument(Stringy& out) const {
    if (Substitute(GetArgument(), out)) return true;
    LogEchoSubstitutionFailure(GetArgument());
    return false;
}

bool ActionShellCommand::EvaluateCondition(ConstData condition) {
    Stringy result;
    if (!Substitute(condition, result)) throw SubstitutionError(m_lineNumber);
    return IsTrueCondition(result);
}

// ---- log lines -----------------------------------------------------------------

uint64_t ActionShellCommand::ItemId() const {
    AdviceList& index = AdviceList::TheAdviceList();
    if (m_adviceIndex >= index.GetLength()) return 0;
    return index[m_adviceIndex].Id();
}

void ActionShellCommand::LogEcho(const char* prefix, ConstData text) const {
    const char* keyword = KeywordOf(GetCommandType());
    if (!keyword) return;
    try {
        std::string entry;
        if (prefix && *prefix) {
            entry += prefix;
            entry += ' ';
        }
        entry += keyword;
        entry += ' ';
        entry += MakeString(text);
        entry += " (kestle ";
        entry += std::to_string(ItemId());
        entry += ')';
        if (m_site) {
            Log::MakeEntry(*m_site, entry.c_str());
        } else {
            Log::MakeEntry(entry.c_str());
        }
    } catch (const std::bad_alloc&) {
        // A log line lost for want of memory does not change the command's result.
    }
}

void ActionShellCommand::LogEchoSuccess(ConstData text) const { LogEchoSuccess(nullptr, text); }

void ActionShellCommand::LogEchoSuccess(const char* detail, ConstData text) const {
    ThreadCommandState::The().pausedLogged = false;
    LogEcho(WithDetail(cSucceeded, detail).c_str(), text);
}

void ActionShellCommand::LogEchoFailure(const char* detail, ConstData text) const {
    ThreadCommandState::The().pausedLogged = false;
    LogEcho(WithDetail(cFailed, detail).c_str(), text);
}

void ActionShellCommand::LogEchoSubstitutionFailure(ConstData text) const {
    LogEchoFailure("Relevance substitution failed", text);
}

void ActionShellCommand::LogEchoPaused(ConstData text) const {
    bool& logged = ThreadCommandState::The().pausedLogged;
    if (logged) return;
    LogEcho("Paused", text);
    logged = true;
}

void ActionShellCommand::LogEchoNotPaused(ConstData text) const {
    ThreadCommandState::The().pausedLogged = false;
    LogEcho("Not paused", text);
}

// ---- action control commands ---------------------------------------------------

bool ActionShellCommand::SetScheduleOption(uint32_t option) {
    if (m_site) m_site->SetScheduleOption(option);
    return true;
}

bool ActionShellCommand::RestartOrShutdown(ExecuteContext& context) {
    ControlManager::The().SaveChangedSites();
    if (context.postActionParsed) return true;
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    context.postActionForce = false;
    TextTokens tokens(text.AsConstData());
    const char* delay = tokens.First();
    if (!delay) return true;
    context.postActionSeconds = RestartDelaySeconds(delay);
    context.postActionForce = true;
    return true;
}

bool ActionShellCommand::LockControllerIsConsole() const {
    if (OptionsManager::The().GetActionLockController() == OptionsManager::ActionLockControllerConsole) return true;
    LogEchoFailure("Lock controller is not console", GetArgument());
    return false;
}

bool ActionShellCommand::WriteActionLock(const char* value, const char* dateText) {
    if (!dateText || !*dateText) return false;
    try {
        const Instant effective(TextToTime(ConstData(dateText)));
        bool older = false;
        const bool written = UnixPlatform::ZIVSettingStore().Set(ConstData(cClientSubsection),
                                                                ConstData(SettingKey(ClientSettingId::LockState)),
                                                                ConstData(value), effective, &older);
        // A later change already stored wins, and the command counts as done.
        return written || older;
    } catch (const DebuggableException&) {
        return false;
    }
}

bool ActionShellCommand::ActionLockUntil() {
    if (!LockControllerIsConsole()) return false;
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    const char* expiration = tokens.First();
    const char* effective = expiration ? tokens.Next() : nullptr;
    if (!expiration || !*expiration || !effective || !*effective) {
        LogEchoFailure("Missing expiration or effective dates", text.AsConstData());
        return false;
    }
    bool written = false;
    try {
        (void)TextToTime(ConstData(expiration));
        written = WriteActionLock(expiration, effective);
    } catch (const DebuggableException&) {
        written = false;
    }
    if (!written) {
        LogEchoFailure("Error parsing or writing to registry", text.AsConstData());
        return false;
    }
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::ActionLockIndefiniteOrUnlock(const char* value) {
    if (!LockControllerIsConsole()) return false;
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    if (!WriteActionLock(value, tokens.First())) {
        LogEchoFailure("Failed setting action lock", text.AsConstData());
        return false;
    }
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::ActionRequiresRestart(bool onlyWhenPending) {
    if (onlyWhenPending && !UnixPlatform::IsAnyRestartPending()) {
        LogEchoSuccess("No pending restart", GetArgument());
        return true;
    }
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    AdviceList& index = AdviceList::TheAdviceList();
    if (m_adviceIndex < index.GetLength()) {
        try {
            NotationReference notation(index[m_adviceIndex]);
            if ((notation->ActionState().flagWord & ActionStateFlags::cRequiresRestart) == 0) {
                NotationActionState& block = notation.Set()->ActionState();
                block.flagWord = static_cast<uint16_t>(block.flagWord | ActionStateFlags::cRequiresRestart);
            }
        } catch (const DebuggableException&) {
            // The item's flag only tells the inspectors; the restart record
            // below is what the restart itself depends on.
        }
    }
    TextTokens tokens(text.AsConstData());
    const char* name = tokens.First();
    if (name && *name) UnixPlatform::SetRestartPending(ConstData(name));
    UnixPlatform::SetGlobalRestartPending();
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::ArgumentOnlySuccess() {
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::Parameter() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    if (!m_parameters.Add(text.AsConstData(), false)) {
        LogEchoFailure("parameter add failed", text.AsConstData());
        return false;
    }
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::ContinueIf() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    // The argument as substituted, white space kept, goes into the line.
    const bool holds = IsTrueCondition(text);
    LogEchoSuccess(holds ? "evaluated true" : "evaluated false", text.AsConstData());
    return holds;
}

bool ActionShellCommand::PauseWhile(bool& paused) {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    if (IsTrueCondition(text)) {
        paused = true;
        LogEchoPaused(text.AsConstData());
        return true;
    }
    if (IsFalseCondition(text)) {
        paused = false;
        LogEchoNotPaused(text.AsConstData());
        return true;
    }
    return false;
}

bool ActionShellCommand::NotifyClient() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    text.StripLeadingAndTrailingWhite();
    if (!text.EqualIgnoringCase(Stringy("ForceRefresh"))) {
        LogEchoFailure("Invalid notify client command.", text.AsConstData());
        return false;
    }
    if (ControlManager::The().IsUnregistered()) {
        LogEchoFailure("Not registered.", text.AsConstData());
        return false;
    }
    const Site* actionSite = ActionManager::The().GetActionSite();
    if (!actionSite) {
        LogEchoFailure("No action site.", text.AsConstData());
        return false;
    }
    ActionCommandHooks::The().SetActionCommand(ClientCommand::ForceRefresh, actionSite->GetVersion(), 0);
    LogEchoSuccess(text.AsConstData());
    return true;
}

// ---- download commands ---------------------------------------------------------

void ActionShellCommand::LogDownloadSuccess(const char* detail, ConstData text) const {
    LogEchoSuccess(HideURLCredentials(ConstData(detail)).c_str(), ConstData(HideURLCredentials(text)));
}

void ActionShellCommand::LogDownloadFailure(const std::string& detail, ConstData text) const {
    LogEchoFailure(HideURLCredentials(ConstData(detail)).c_str(), ConstData(HideURLCredentials(text)));
}

bool ActionShellCommand::DownloadMarkedRequired() const {
    if (m_downloadOrdinal >= m_downloadList.GetCount()) return false;
    return m_downloadList.GetDownloadFileInfo(m_downloadOrdinal).m_required;
}

bool ActionShellCommand::DownloadCommand(DownloadLine::Kind kind, ExecuteContext& context) {
    ThreadCommandState& state = ThreadCommandState::The();
    const ConstData argument = GetArgument();
    state.commandText = Stringy(argument);
    const DownloadLine line(kind, argument);
    state.openOption = line.OpenOption();
    if (line.Failure()) {
        LogDownloadFailure(line.Failure(), argument);
        return false;
    }

    // The URL: substituted when it is fetched now; otherwise as written, the
    // download manager having fetched it before the run.
    std::string url;
    if (line.FetchNow()) {
        Stringy substituted;
        if (!Substitute(line.URLText(), substituted)) {
            LogEchoSubstitutionFailure(ConstData(HideURLCredentials(argument)));
            return false;
        }
        url = DownloadLine::FirstURL(substituted.AsConstData());
    } else {
        if (!DownloadMarkedRequired()) {
            LogDownloadFailure(
                "File was not marked for prefetch in download pre-pass '" + MakeString(line.URLText()) + "'", argument);
            return false;
        }
        url = DownloadLine::FirstURL(line.URLText());
    }
    if (url.empty()) {
        LogDownloadFailure("No URL to download", argument);
        return false;
    }
    if (DownloadLine::IsLocalFileURL(url)) {
        LogDownloadFailure("Can't download local file '" + url + "'", argument);
        return false;
    }
    const std::string name = line.FileName(url);
    if (!line.IsSafeFileName(name)) {
        LogDownloadFailure(cInvalidDownloadName, argument);
        return false;
    }
    // The running action names the site's folder before the first line runs.
    if (!m_siteFolderPath) {
        LogDownloadFailure("No site folder for download", argument);
        return false;
    }

    state.downloadTarget =
        FileLocation(StoragePath::SiteDownloadLocation(FileLocation(m_siteFolderPath->CString())), name.c_str());
    state.downloadURL = URL(ConstData(url));
    state.removeFailed = false;
    const OptionsManager& options = OptionsManager::The();
    state.downloadLimit = options.GetDownloadLimitBytesPerSecond();
    state.throttleGroup = options.GetThrottleGroup();
    state.dynamicThrottleEnabled = options.GetDynamicThrottleEnabled();
    state.dynamicThrottleMaximum = options.GetDynamicThrottleMaxBytesPerSecond();
    state.dynamicThrottleMinimum = options.GetDynamicThrottleMinBytesPerSecond();
    state.dynamicThrottlePercentage = options.GetDynamicThrottlePercentage();

    if (line.FetchNow()) {
        state.downloadCredentials.Set(options.GetProxyUser().CString(), options.GetProxyPass().CString(), nullptr,
                                      nullptr, options.GetProxyServer().CString(), options.GetProxyPort());
        PortableThread* thread = PortableThread::CreatePortableThread(&DownloadCommandThread, nullptr);
        if (!thread) {
            LogDownloadFailure("Thread creation failed", argument);
            return false;
        }
        context.thread = thread;
        return true;
    }

    state.downloadStatus = TransportStatus::Success();
    FileItem collected;
    state.downloadedLength =
        collected.TryToGet(state.downloadTarget) ? static_cast<uint32_t>(collected.Length()) : 0;
    LogDownloadSuccess("Using download manager collected file", argument);
    return true;
}

bool ActionShellCommand::FinishDownload() {
    ThreadCommandState& state = ThreadCommandState::The();
    const ConstData text = state.commandText.AsConstData();
    auto checkpoint = [](int step) {
        EMsg::DebugMessage(("checkpoint " + std::to_string(step) + " (DownloadCommandCleanup)").c_str());
    };
    checkpoint(2);
    if (state.removeFailed) {
        LogDownloadFailure(std::string("Can't remove local file '") + state.downloadTarget.FullPathName() + "'", text);
        return false;
    }
    checkpoint(3);
    const std::string status = HideURLCredentials(state.downloadStatus.GetText().AsConstData());
    const std::string url = HideURLCredentials(state.downloadURL.TextWithFragment());
    checkpoint(4);
    EMsg::DebugMessage(
        ("DownloadCommandCleanup: " + status + " bytes: " + std::to_string(state.downloadedLength)).c_str());
    checkpoint(5);
    if (state.downloadStatus.Code() == cTransportSuccess) {
        checkpoint(6);
        EMsg::DownloadSuccess(status.c_str(), url.c_str());
        checkpoint(7);
        LogDownloadSuccess(nullptr, text);
        return true;
    }
    checkpoint(8);
    EMsg::DownloadError(status.c_str(), url.c_str());
    checkpoint(9);
    try {
        FileUtilities::ForceNonexistence(state.downloadTarget);
    } catch (const DebuggableException&) {
        // The failure line below ends the action; the next download of the
        // name removes the file before it fetches.
    }
    checkpoint(10);
    if (state.downloadStatus.GetUserCanceled()) {
        LogDownloadFailure("Canceled", text);
        return false;
    }
    checkpoint(11);
    LogDownloadFailure("Can't download file '" + status + "'", text);
    return false;
}

bool ActionShellCommand::Prefetch() {
    const ConstData argument = GetArgument();
    ThreadCommandState::The().commandText = Stringy(argument);
    TextTokens tokens(argument);
    const char* fields[4] = {tokens.First(), nullptr, nullptr, nullptr};
    for (int i = 1; i < 4 && fields[i - 1]; ++i) fields[i] = tokens.Next();
    for (const char* field : fields) {
        if (field && *field) continue;
        LogDownloadFailure("Missing <name> sha1:<value> size:<value> <url> for prefetch", argument);
        return false;
    }
    const std::string name = fields[0];
    const std::string url = fields[3];
    if (!DownloadMarkedRequired()) {
        LogDownloadFailure("File was not marked for prefetch in download pre-pass '" + url + "'", argument);
        return false;
    }
    if (DownloadLine::IsLocalFileURL(url)) {
        LogDownloadFailure("Can't download local file '" + url + "'", argument);
        return false;
    }
    if (!DownloadLine::IsSafeGivenName(name)) {
        LogDownloadFailure(cInvalidDownloadName, argument);
        return false;
    }
    LogDownloadSuccess("Prefetch download manager collected file", argument);
    return true;
}

// ---- file and process commands -------------------------------------------------

namespace {

// The download-folder prefix of a utility name, followed by '/' or '\'.
constexpr char cUtilityPrefix[] = "__Download";
constexpr size_t cUtilityPrefixLength = sizeof cUtilityPrefix - 1;
// Commands beginning so hold the main thread until they end: another rpm
// started meanwhile would find the package database locked.
constexpr char cRPMCommandPrefix[] = "rpm ";
constexpr int cRPMWaitSliceMilliseconds = 1000;
// Room getpwnam_r needs when the system names no size.
constexpr long cDefaultPasswordBufferSize = 16384;

// The path of a delete: a quoted path is the first token, anything after it
// ignored; an unquoted one is the whole text, quotes removed, so it may hold
// spaces.
std::string DeletePath(ConstData text) {
    std::string path = MakeString(text);
    const size_t start = path.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    path.erase(0, start);
    if (path[0] == '"') {
        ArgParser tokens;
        const char* first = tokens.GetFirstArg(path.data(), false);
        return first ? std::string(first) : std::string();
    }
    std::erase(path, '"');
    return path;
}

// "XAUTHORITY=" and the console user's ".Xauthority" in the home directory;
// empty without a console user or when the password database does not know it.
std::string XAuthorityEntry(const char* user) {
    if (!user || !*user) return {};
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = cDefaultPasswordBufferSize;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
    std::string home = found->pw_dir;
    if (home.empty() || home.back() != '/') home += '/';
    return "XAUTHORITY=" + home + ".Xauthority";
}

// The console user into the thread-command state; empty when there is none.
void LookUpConsoleUser(ThreadCommandState& state) {
    if (!GetLocalUserOnConsole(state.consoleUser, sizeof state.consoleUser, nullptr, 0)) state.consoleUser[0] = '\0';
}

// The program of a command line with the agent's environment (and the
// console user's XAUTHORITY); none when the line cannot be split.
std::optional<ChildLauncher> PrepareLauncher(const Stringy& commandLine, const char* consoleUser) {
    char** argv = RelevanceSubstitution::ConvertToArgv(commandLine.CString());
    if (!argv) return std::nullopt;
    ScopeExit freeArgv([argv] {
        for (char** argument = argv; *argument; ++argument) std::free(*argument);
        std::free(argv);
    });
    std::vector<std::string> arguments;
    for (char** argument = argv; *argument; ++argument) arguments.emplace_back(*argument);
    return ChildLauncher(std::move(arguments), ChildLauncher::CurrentEnvironmentWith(XAuthorityEntry(consoleUser)));
}

std::string ErrnoDetail(const char* what, int error) {
    return std::string(what) + " (errno=" + std::to_string(error) + ")";
}

}  // namespace

// ---- module commands and archive now -----------------------------------------

namespace {

// The module name a deletion marker stands for follows this prefix.
constexpr const char* cDeletePrefix = StoragePath::cRESERVED_DELETE_PREFIX;
constexpr size_t cDeletePrefixLength = sizeof(StoragePath::cRESERVED_DELETE_PREFIX) - 1;

// The failure detail of a module name that is not one plain path component,
// which would reach outside the stage or the inspector directory.
constexpr char cInvalidModuleName[] = "Module name is invalid.";

bool IsDeletionMarker(const char* name) { return CompareIgnoreCaseN(name, cDeletePrefix, cDeletePrefixLength) == 0; }

bool IsSafeModuleName(const char* name) {
    try {
        CheckModuleName(ConstData(name ? name : ""));
        return true;
    } catch (const UnsafeModuleName&) {
        return false;
    }
}

// Staged modules are checked and inspectors loaded for the agent's own version.
WinVersion AgentVersion() {
    return WinVersionFromString(cClientVersionText, static_cast<uint32_t>(std::strlen(cClientVersionText)));
}

// Whether the inspector directory holds a file the loader would look at:
// without one, a load that loads nothing has not failed.
bool HoldsInspectorFiles(const FileLocation& inspectors) {
    for (TypedFileLoop loop(inspectors, AdviceFileTypes::Inspector()); loop.Unfinished(); ++loop) {
        if (loop.Item().IsFile()) return true;
    }
    return false;
}

}  // namespace

FileLocation ActionShellCommand::SiteFile(const char* name) const {
    if (!m_siteFolderPath) throw FileNotFoundError();
    return FileLocation(FileLocation(m_siteFolderPath->CString()), name);
}

bool ActionShellCommand::Delete() {
    Stringy text;
    if (!Substitute(GetArgument(), text)) {
        // A path that cannot be named is not there to delete: the action goes on.
        LogEchoSubstitutionFailure(GetArgument());
        return true;
    }
    const ConstData substituted = text.AsConstData();
    try {
        const FileLocation target(DeletePath(substituted).c_str());
        if (!FileItem().TryToGet(target)) {
            LogEchoFailure("File not found", substituted);
            return true;
        }
        FileUtilities::DeleteTree(target);
    } catch (const DebuggableException&) {
        LogEchoFailure("Delete failed", substituted);
        return false;
    }
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::CopyOrMove(bool move) {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    const ConstData substituted = text.AsConstData();
    TextTokens tokens(substituted);
    const char* first = tokens.First();
    const char* second = first ? tokens.Next() : nullptr;
    if (!first || !*first || !second || !*second) {
        LogEchoFailure("Missing source or destination", substituted);
        return false;
    }
    // The tokens live in the parser's copy; the locations take their own.
    const FileLocation source(first);
    const FileLocation destination(second);
    try {
        if (move) {
            FileUtilities::MoveFile(source, destination);
        } else {
            FileUtilities::CopyFile(source, destination);
        }
    } catch (const DebuggableException&) {
        LogEchoFailure(move ? "Move failed" : "Copy failed", substituted);
        return false;
    }
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::AppendFile() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    if (!m_appendCreated) {
        try {
            m_appendFile = SiteFile(StoragePath::cRESERVED_APPEND_FILENAME);
            FileUtilities::ForceNonexistence(m_appendFile);
        } catch (const DebuggableException&) {
            LogEchoFailure((std::string("Can't remove old '") + StoragePath::cRESERVED_APPEND_FILENAME + "'").c_str(),
                           GetArgument());
            return false;
        }
        LogEchoSuccess(GetArgument());
    }
    try {
        ScopeExit close([this] { m_appendPath.CloseQuietly(); });
        m_appendPath.OpenExistingOrNew(m_appendFile, AdviceFileTypes::Miscellany());
        FileWriter writer(m_appendPath, m_appendPath.Length());
        writer << text.AsConstData() << ConstData("\n");
        m_appendPath.Close();
    } catch (const DebuggableException&) {
        LogEchoFailure("Failed writing to file", text.AsConstData());
        return false;
    }
    if (!m_appendCreated) {
        LogEchoSuccess("file created", text.AsConstData());
        m_appendCreated = true;
    }
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::CreateFileUntil(ExecuteContext& context) {
    const ConstData argument = GetArgument();
    const char* token = FirstArgumentToken(true);
    if (!token || !*token) {
        LogEchoFailure("Missing delimiter in command", argument);
        return false;
    }
    const std::string delimiter = token;
    ConstData& script = context.script;
    const void* found =
        script.IsEmpty() ? nullptr : memmem(script.Start(), script.Length(), delimiter.data(), delimiter.size());
    if (!found) {
        LogEchoFailure("Missing delimiter in script", argument);
        return false;
    }
    const byte* position = static_cast<const byte*>(found);

    FileLocation target;
    try {
        target = SiteFile(StoragePath::cRESERVED_CREATE_FILENAME);
        FileUtilities::ForceNonexistence(target);
    } catch (const DebuggableException&) {
        LogEchoFailure((std::string("Can't remove old '") + StoragePath::cRESERVED_CREATE_FILENAME + "'").c_str(), argument);
        return false;
    }

    // Lines taken so far leave the script whatever the outcome.
    ConstData cursor = script;
    ScopeExit consume([&script, &cursor] { script = cursor; });
    try {
        ScopeExit close([this] { m_appendPath.CloseQuietly(); });
        m_appendPath.OpenNew(target, AdviceFileTypes::Miscellany());
        FileWriter writer(m_appendPath, 0);
        ConstData line;
        for (;;) {
            if (!GetLine(cursor, line)) {
                LogEchoFailure("Unable to create file", argument);
                return false;
            }
            ++context.lineCounter;
            const bool last = position < line.End();
            if (last) line = ConstData(line.Start(), position);
            Stringy substituted;
            if (!Substitute(line, substituted)) {
                m_appendPath.CloseQuietly();
                LogEchoFailure("Substitution failed while writing file", argument);
                return false;
            }
            writer << substituted.AsConstData() << ConstData("\n");
            if (last) break;
        }
        LogEchoSuccess(argument);
        m_appendPath.Close();
    } catch (const DebuggableException&) {
        LogEchoFailure("Unable to create file", argument);
        return false;
    }
    return true;
}

bool ActionShellCommand::Run() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    ThreadCommandState& state = ThreadCommandState::The();
    state.commandText = text;
    LookUpConsoleUser(state);
    if (text.IsEmpty()) return false;
    std::optional<ChildLauncher> launcher = PrepareLauncher(text, state.consoleUser);
    if (!launcher) {
        LogEchoFailure("ConvertToArgv failed", text.AsConstData());
        return false;
    }
    switch (launcher->Launch()) {
        case ChildLauncher::Outcome::ForkFailed:
            LogEchoFailure(ErrnoDetail("fork failed", launcher->Error()).c_str(), text.AsConstData());
            return false;
        case ChildLauncher::Outcome::ExecFailed:
            LogEchoFailure(ErrnoDetail("exec failed", launcher->Error()).c_str(), text.AsConstData());
            return false;
        case ChildLauncher::Outcome::Started:
            break;
    }
    // The program runs on; the agent's SIGCHLD handler reaps it.
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::Wait(ExecuteContext& context) {
    ThreadCommandState& state = ThreadCommandState::The();
    state.launcherResult = 0;
    state.launcherExecError = 0;
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    state.commandText = text;
    LookUpConsoleUser(state);
    state.launcher.reset();
    if (!text.IsEmpty()) state.launcher = PrepareLauncher(text, state.consoleUser);

    PortableThread* thread = PortableThread::CreatePortableThread(&WaitCommandThread, nullptr);
    if (!thread) {
        LogEchoFailure("Thread creation failed", text.AsConstData());
        return false;
    }
    context.thread = thread;

    if (MakeString(text.AsConstData()).starts_with(cRPMCommandPrefix) &&
        ReadYesNoSetting(ClientSettingId::ActionRPMConflictExists)) {
        LogEcho("Waiting for rpm completion.", GetArgument());
        // The kill flag is the stop value that may change while this
        // thread sleeps; every stop request sets it.
        while (!thread->Completed() && !ControlManager::The().GetStopRequest() && !ThreadKiller::m_kill.load())
            ControlManager::The().Sleep(cRPMWaitSliceMilliseconds, false);
    }
    return true;
}

bool ActionShellCommand::FinishWait() {
    ThreadCommandState& state = ThreadCommandState::The();
    const ConstData text = state.commandText.AsConstData();
    state.launcher.reset();
    const int32_t result = state.launcherResult;
    if (result == 0) {
        LogEchoSuccess(text);
        return true;
    }
    std::string detail;
    switch (result) {
        case ThreadCommandState::cLauncherErrorOnEntry:
            detail = "error not 0 on thread entry";
            break;
        case ThreadCommandState::cLauncherCommandEmpty:
            detail = "command empty";
            break;
        case ThreadCommandState::cLauncherNoArguments:
            detail = "ConvertToArgv failed";
            break;
        case ThreadCommandState::cLauncherForkFailedUnknown:
            detail = "fork failed for unknown reason";
            break;
        case ThreadCommandState::cLauncherWaitFailed:
            detail = "child exited with unexpected signal";
            break;
        case ThreadCommandState::cLauncherExecFailed:
            detail = ErrnoDetail("exec failed", state.launcherExecError);
            break;
        default:
            detail = ErrnoDetail("fork failed", result);
            break;
    }
    LogEchoFailure(detail.c_str(), text);
    return false;
}

bool ActionShellCommand::Extract() {
    const ConstData argument = GetArgument();
    FileLocation folder;
    FileLocation archive;
    if (m_siteFolderPath) {
        folder = StoragePath::SiteDownloadLocation(FileLocation(m_siteFolderPath->CString()));
        archive = FileLocation(folder, argument);
    }
    if (!m_siteFolderPath || !FileItem().TryToGet(archive)) {
        LogEchoFailure("Unable to extract file.  Named file not found in __Download folder", argument);
        return false;
    }
    try {
        ActionCommandHooks::The().ExtractArchive(archive, folder);
    } catch (const DebuggableException&) {
        LogEchoFailure("Unable to extract archive file.", argument);
        return false;
    }
    LogEchoSuccess(argument);
    return true;
}

bool ActionShellCommand::Utility() {
    TextTokens tokens(GetArgument());
    const char* token = tokens.First();
    const bool prefixed = token && std::strncmp(token, cUtilityPrefix, cUtilityPrefixLength) == 0 &&
                          (token[cUtilityPrefixLength] == '/' || token[cUtilityPrefixLength] == '\\');
    if (prefixed) {
        const Stringy name(token + cUtilityPrefixLength + 1);
        for (uint32_t i = 0; i < m_downloadList.GetCount(); ++i) {
            if (m_downloadList.GetDownloadFileInfo(i).GetName() != name) continue;
            m_downloadList.SetUtility(i);
            return true;
        }
    }
    LogEchoFailure("Unable to mark download as utility.", GetArgument());
    return false;
}

void ActionShellCommand::LogModuleLine(const std::string& line) const {
    try {
        if (m_site) {
            Log::MakeEntry(*m_site, line.c_str());
        } else {
            Log::MakeEntry(line.c_str());
        }
    } catch (const std::bad_alloc&) {
        // A lost log line does not change what the commit did.
    }
}

bool ActionShellCommand::DeleteModule() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    const char* name = tokens.First();
    if (!IsSafeModuleName(name)) {
        LogEchoFailure(cInvalidModuleName, text.AsConstData());
        return false;
    }
    try {
        const FileLocation& stage = StoragePath::GetModuleStageLocation();
        FileUtilities::ForceDirectoryExistence(stage);
        // Empty: its name is the whole record. Deleting a name twice stages it once.
        FileWritingPath marker(FileLocation(stage, (std::string(cDeletePrefix) + name).c_str()),
                               FileWritingPath::OpenNewFileOrAsNewFile(), AdviceFileTypes::Miscellany());
        marker.Close();
    } catch (const DebuggableException&) {
        LogEchoFailure("Failed writing to stage file", text.AsConstData());
        return false;
    }
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::AddModule() {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    TextTokens tokens(text.AsConstData());
    const char* path = tokens.First();
    if (!path || !*path) {
        LogEchoFailure("no file name specified", text.AsConstData());
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (!IsSafeModuleName(name)) {
        LogEchoFailure(cInvalidModuleName, text.AsConstData());
        return false;
    }
    const FileLocation source(path);
    if (!FileItem().TryToGet(source)) {
        LogEchoFailure("New module not found", text.AsConstData());
        return false;
    }
    const FileLocation& stage = StoragePath::GetModuleStageLocation();
    const std::string marker = std::string(cDeletePrefix) + name;
    // An installed module is replaced only by a delete and an add of its name.
    if (FileItem().TryToGet(FileLocation(StoragePath::GetInspectLocation(), name)) &&
        !FileItem().TryToGet(FileLocation(stage, marker.c_str()))) {
        LogEchoFailure("Stage file should already exist", text.AsConstData());
        return false;
    }
    bool staged = false;
    try {
        FileUtilities::ForceDirectoryExistence(stage);
        // The running action names the notation directory before the first line runs.
        if (m_siteTempPath) {
            staged = NewModule(source, stage, StoragePath::MakeTempFileLocation(m_siteTempPath->CString(), name));
        }
    } catch (const DebuggableException&) {
        staged = false;
    }
    if (!staged) {
        LogEchoFailure("Failed creating stage file", text.AsConstData());
        return false;
    }
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::CommitModules() {
    const FileLocation& stage = StoragePath::GetModuleStageLocation();
    WinVersion version = AgentVersion();
    // Every staged module is checked before anything installed changes.
    for (FileLoop loop(stage); loop.Unfinished(); ++loop) {
        const char* name = loop.Current().Name();
        if (IsDeletionMarker(name)) continue;
        // A file without a readable block names no module: the file's name stands in.
        Stringy moduleName(name);
        if (!IsCompatibleInspector(loop.Current(), moduleName, version)) {
            LogEchoFailure(("Incompatible module '" + MakeString(moduleName.AsConstData()) + "'").c_str(),
                           GetArgument());
            return false;
        }
    }

    if (!UnloadInspectors()) return false;
    LogEcho(nullptr, ConstData());
    const FileLocation& inspectors = StoragePath::GetInspectLocation();
    for (FileLoop loop(stage); loop.Unfinished(); ++loop) {
        const char* marker = loop.Current().Name();
        if (!IsDeletionMarker(marker)) continue;
        const std::string name = marker + cDeletePrefixLength;
        bool deleted = false;
        if (IsSafeModuleName(name.c_str())) {
            try {
                FileUtilities::ForceNonexistence(FileLocation(inspectors, name.c_str()));
                deleted = true;
            } catch (const DebuggableException&) {
                deleted = false;
            }
        }
        LogModuleLine((deleted ? "  deleted module " : "  failed to deleted module ") + name);
    }
    for (FileLoop loop(stage); loop.Unfinished(); ++loop) {
        const std::string name = loop.Current().Name();
        if (IsDeletionMarker(name.c_str())) continue;
        bool added = false;
        try {
            FileUtilities::ForceCopyFile(loop.Current(), FileLocation(inspectors, name.c_str()));
            added = true;
        } catch (const DebuggableException&) {
            added = false;
        }
        LogModuleLine((added ? "  added module " : "  failed to add module ") + name);
    }

    // The loader answers whether it loaded any library; an inspector
    // directory left without files has nothing to load and is no failure.
    const bool loaded = LoadInspectors(version) || !HoldsInspectorFiles(inspectors);
    // Every item is evaluated anew with the inspectors there are now.
    AdviceList::TheAdviceList().InvalidateFingerprints();
    if (!loaded) {
        LogEchoFailure("Inspector load failed", GetArgument());
        return false;
    }
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::RequestArchive() {
    const std::string refusal = ActionCommandHooks::The().ArchiveNow(OptionsManager::The().ComputerId());
    if (!refusal.empty()) {
        LogEchoFailure(refusal.c_str(), GetArgument());
        return false;
    }
    LogEchoSuccess(GetArgument());
    return true;
}

// ---- setting, administration and site commands ---------------------------------

namespace {

constexpr char cAdministratorsSubsection[] = "Administrators";
constexpr char cCustomSitesSubsection[] = "CustomSites";
constexpr char cAdministrativeRights[] = "__AdministrativeRights";
constexpr char cAdministratorAllowed[] = "allow";
// "Failed setting up FIPS compatible OpenSSL".
constexpr StopReason cFipsSetupFailed = 28;
constexpr size_t cMaxSiteTagLength = 64;

bool EqualsFolded(const std::string& text, const char* fixed) { return strcasecmp(text.c_str(), fixed) == 0; }

void LogFipsLine(const char* line) { Log::MakeEntry(line); }

}  // namespace

std::string ActionShellCommand::StoredSettingName(const char* name) {
    static const ByteSet keep = ByteSet::Range('a', 'z')
                                    .AddRange('A', 'Z')
                                    .AddRange('0', '9')
                                    .Add(static_cast<byte>('_'))
                                    .Add(static_cast<byte>(' '))
                                    .Add(static_cast<byte>('-'));
    std::string stored = PercentEncode(ConstData(PercentDecode(ConstData(name))), keep);
    // The store's names spell their escapes in upper case; every '%' here is one.
    for (size_t at = stored.find('%'); at != std::string::npos; at = stored.find('%', at + 1)) {
        for (size_t digit = at + 1; digit <= at + 2 && digit < stored.size(); ++digit)
            stored[digit] = static_cast<char>(std::toupper(static_cast<unsigned char>(stored[digit])));
    }
    return stored;
}

bool ActionShellCommand::IsValidSiteTag(const char* tag) {
    const size_t length = std::strlen(tag);
    if (length == 0 || length > cMaxSiteTagLength) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(tag[i]);
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-') return false;
    }
    return true;
}

Site* ActionShellCommand::SiteEndingWith(const std::string& tag) {
    for (Site* site = Site::list; site; site = site->Next()) {
        const std::string locator = MakeString(site->SiteLocatorDecoded().AsConstData());
        if (locator.size() < tag.size()) continue;
        if (strcasecmp(locator.c_str() + (locator.size() - tag.size()), tag.c_str()) == 0) return site;
    }
    return nullptr;
}

bool ActionShellCommand::InSiteList(const Site* site) {
    for (const Site* listed = Site::list; listed; listed = listed->Next())
        if (listed == site) return true;
    return false;
}

bool ActionShellCommand::WriteDatedSetting(UnixPlatform::UnixSettingStore& store, const std::string& subsection,
                                           const std::string& name, const std::string* value, const char* dateText,
                                           bool& returnedTrue) {
    const Instant effective(TextToTime(ConstData(dateText)));
    bool changed = false;
    returnedTrue = value ? store.Set(ConstData(subsection), ConstData(name), ConstData(*value), effective, &changed)
                         : store.Clear(ConstData(subsection), ConstData(name), effective, &changed, false);
    return returnedTrue || changed;
}

bool ActionShellCommand::TryWriteDatedSetting(UnixPlatform::UnixSettingStore& store, const std::string& subsection,
                                              const std::string& name, const std::string* value,
                                              const char* dateText) {
    try {
        bool returnedTrue = false;
        return WriteDatedSetting(store, subsection, name, value, dateText, returnedTrue);
    } catch (const DebuggableException&) {
        return false;
    }
}

bool ActionShellCommand::SettingCommand(bool remove) {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* first = tokens.First();
    std::string name;
    std::string value;
    if (remove) {
        if (!first) return false;
        name = first;
    } else {
        if (!first || !*first || *first == '=') {
            LogEchoFailure("Missing setting name", echo);
            return false;
        }
        const char* equals = std::strchr(first, '=');
        if (!equals) {
            LogEchoFailure("Missing setting value", echo);
            return false;
        }
        name.assign(first, equals);
        value = PercentDecode(ConstData(equals + 1));
    }
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.Next(), tokens, missing);
    if (!date) {
        LogEchoFailure(missing, echo);
        return false;
    }
    const char* forWord = tokens.Next();
    if (!forWord || std::strcmp(forWord, "for") != 0) {
        LogEchoFailure("Missing 'for' keyword", echo);
        return false;
    }
    const char* scope = tokens.Next();
    if (!scope) {
        LogEchoFailure("syntax error", echo);
        return false;
    }

    UnixPlatform::UnixSettingStore* store = nullptr;
    std::string subsection;
    bool relaySelection = false;
    bool fipsChanged = false;
    const std::string decoded = PercentDecode(ConstData(name));
    if (std::strcmp(scope, "client") == 0) {
        if (EqualsFolded(decoded, SettingKey(ClientSettingId::LockState))) {
            if (remove) return false;
            const bool console =
                OptionsManager::The().GetActionLockController() == OptionsManager::ActionLockControllerConsole;
            if (!console || !(EqualsFolded(value, "true") || EqualsFolded(value, "false"))) {
                LogEchoFailure("invalid setting command for action lock", echo);
                return false;
            }
        }
        relaySelection = EqualsFolded(decoded, SettingKey(ClientSettingId::RelayServer1)) ||
                         EqualsFolded(decoded, SettingKey(ClientSettingId::RelayServer2)) ||
                         EqualsFolded(decoded, SettingKey(ClientSettingId::RelaySelectAutomatic));
        fipsChanged = !remove && EqualsFolded(decoded, SettingKey(ClientSettingId::CryptographyFipsMode));
        store = &UnixPlatform::ZIVSettingStore();
        subsection = cClientSubsection;
    } else {
        const Site* site = nullptr;
        if (std::strcmp(scope, "current") == 0) {
            const char* siteWord = tokens.Next();
            if (!siteWord || std::strcmp(siteWord, "site") != 0) {
                LogEchoFailure("Missing 'site' keyword", echo);
                return false;
            }
            site = m_site;
        } else if (std::strcmp(scope, "site") == 0) {
            const char* tag = tokens.Next();
            if (tag && *tag) site = SiteEndingWith(tag);
        }
        if (site) {
            store = &UnixPlatform::ZIVSitesStore();
            subsection = MakeString(site->Name().AsConstData());
        }
    }
    if (!store) {
        LogEchoFailure("Invalid command syntax", echo);
        return false;
    }

    bool returnedTrue = false;
    bool done = false;
    try {
        done = WriteDatedSetting(*store, subsection, StoredSettingName(name.c_str()), remove ? nullptr : &value, date,
                                 returnedTrue);
    } catch (const DebuggableException&) {
        if (remove) LogEchoFailure("Invalid effective date", echo);
        return false;
    }
    if (returnedTrue && fipsChanged) {
        bool refreshed = false;
        try {
            refreshed = RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), &LogFipsLine);
        } catch (const DebuggableException&) {
            refreshed = false;
        }
        if (!refreshed) {
            LogEchoFailure("Error reconfiguring fips mode", echo);
            ControlManager::The().SetStopRequest(cFipsSetupFailed);
            return false;
        }
    }
    if (!done) {
        LogEchoFailure(remove ? "Error deleting setting" : "Error writing setting", echo);
        return false;
    }
    if (relaySelection) ControlManager::The().ForceRelaySelect();
    LogEchoSuccess(echo);
    return true;
}

bool ActionShellCommand::AdministratorCommand(bool add) {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* user = tokens.First();
    if (!user) return false;
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.Next(), tokens, missing);
    if (!date) {
        LogEchoFailure(missing, echo);
        return false;
    }
    const std::string allowed = cAdministratorAllowed;
    const bool done = TryWriteDatedSetting(UnixPlatform::ZIVSettingStore(), cAdministratorsSubsection, StoredSettingName(user),
                                 add ? &allowed : nullptr, date);
    if (!done) {
        LogEchoFailure("Error writing setting", echo);
        return false;
    }
    ActionCommandHooks::The().ForceColumnUpdate();
    ActionCommandHooks::The().ResolveOperatorSites();
    LogEchoSuccess(echo);
    return true;
}

bool ActionShellCommand::AdministrativeRights(bool enable) {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.First(), tokens, missing);
    if (!date) {
        LogEchoFailure(missing, echo);
        return false;
    }
    const std::string value = enable ? "enabled" : "disabled";
    const bool done = TryWriteDatedSetting(UnixPlatform::ZIVSettingStore(), cClientSubsection, cAdministrativeRights, &value,
                                 date);
    if (!done) {
        LogEchoFailure("Error writing setting to settings store", echo);
        return false;
    }
    ActionCommandHooks::The().ResolveOperatorSites();
    LogEchoSuccess(echo);
    return true;
}

bool ActionShellCommand::CustomSiteCommand(bool subscribe) {
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    const ConstData echo = text.AsConstData();
    TextTokens tokens(echo);
    const char* tag = tokens.First();
    if (!tag) return false;
    std::string siteName;
    if (subscribe) {
        const char* as = tokens.Next();
        if (!as || std::strcmp(as, "as") != 0) {
            LogEchoFailure("Missing 'as' keyword", echo);
            return false;
        }
    }
    if (!IsValidSiteTag(tag)) {
        LogEchoFailure("Invalid sitetag", echo);
        return false;
    }
    if (subscribe) {
        const char* name = tokens.Next();
        if (!name || !*name) {
            LogEchoFailure("Missing sitename", echo);
            return false;
        }
        siteName = PercentDecode(ConstData(name));
    }
    const char* missing = nullptr;
    const char* date = EffectiveDate(tokens.Next(), tokens, missing);
    if (!date) {
        LogEchoFailure(missing, echo);
        return false;
    }
    const char* failure =
        subscribe ? "Error writing custom site designator to registry" : "Error writing custom site setting to registry";
    const bool done = TryWriteDatedSetting(UnixPlatform::ZIVSettingStore(), cCustomSitesSubsection, tag,
                                 subscribe ? &siteName : nullptr, date);
    if (!done) {
        LogEchoFailure(failure, echo);
        return false;
    }
    ActionCommandHooks::The().ForceColumnUpdate();
    try {
        ResolveCustomSites();
    } catch (const DebuggableException&) {
        // The setting is stored; the next resolution at start-up or after the
        // next custom-site command brings the sites in line.
    }
    LogEchoSuccess(echo);
    return true;
}

bool ActionShellCommand::SubscribeCommand() {
    if (!m_site || !m_site->IsMasterActionSite()) return false;
    Stringy text;
    if (!SubstituteArgument(text)) return false;
    std::string path = MakeString(text.AsConstData());
    std::erase(path, '"');
    Site* site = nullptr;
    try {
        if (FileItem().TryToGet(FileLocation(path.c_str())))
            site = ActionCommandHooks::The().AddSiteFromMasthead(FileLocation(path.c_str()));
    } catch (const DebuggableException&) {
        LogEchoFailure("Failed reading masthead", text.AsConstData());
        return false;
    }
    if (!site) {
        LogEchoFailure("Masthead not found", text.AsConstData());
        return false;
    }
    site->MarkForAutomaticGather();
    site->SetActionAfterGather(1);
    ControlManager::The().SetGatherSelectedPending(true);
    LogEchoSuccess(text.AsConstData());
    return true;
}

bool ActionShellCommand::UnsubscribeCommand() {
    if (m_site && m_site->IsAnyActionSite()) {
        LogEchoFailure("Cannot unsubscribe from action site", GetArgument());
        return false;
    }
    if (!m_site || !InSiteList(m_site)) {
        LogEchoFailure("Site not found", GetArgument());
        return false;
    }
    AdvicePool* pool = AdvicePool::Exists() ? &AdvicePool::TheAdvicePool() : nullptr;
    if (pool) pool->StopIdle();
    ScopeExit restart([pool] {
        if (pool) pool->StartIdle();
    });
    Site& site = *m_site;
    ActionCommandHooks::The().UnsubscribeSite(&site);
    LogMessage::SiteUnsubscribe(site);
    // The site and its items go: nothing of this command may look at them again.
    m_site = nullptr;
    Site::DeleteSite(site);
    return true;
}

bool ActionShellCommand::ParseGatherSeconds(ConstData text, uint32_t& seconds) {
    // Only a whole decimal number of seconds within 32 bits, from 1 up, is a
    // schedule: a sign, a fraction, trailing text or nothing at all is refused
    // rather than read as 0 or wrapped around. Blanks around it are allowed.
    const char* at = text.Chars();
    const char* end = at + text.Length();
    while (at < end && ArgParser::IsWhiteSpace(*at)) ++at;
    while (end > at && ArgParser::IsWhiteSpace(end[-1])) --end;
    if (at == end) return false;
    uint64_t value = 0;
    for (; at < end; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*at - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    if (value == 0) return false;
    seconds = static_cast<uint32_t>(value);
    return true;
}

bool ActionShellCommand::GatherScheduleSeconds() {
    uint32_t seconds = 0;
    if (!ParseGatherSeconds(GetArgument(), seconds)) {
        LogEchoFailure("Invalid gather schedule seconds", GetArgument());
        return false;
    }
    if (m_site) {
        m_site->SetScheduleOption(1);
        m_site->SetUserRepeat(seconds);
    }
    return true;
}

bool ActionShellCommand::ForceSiteEvaluation() {
    if (!m_site || !InSiteList(m_site)) {
        LogEchoFailure("Site not found", GetArgument());
        return false;
    }
    for (MessageFileLoop files(m_site); files.Unfinished(); ++files) files.Current().SetPeriodResetPending(true);
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::EnableGathering() {
    OptionsManager::The().SetGatherManualOnly(false);
    ControlManager::The().SetGatherAllPending(true);
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::RelaySelect() {
    ControlManager::The().ForceRelaySelect();
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::KestleTrash(bool toTrash) {
    AdviceList& index = AdviceList::TheAdviceList();
    uint32_t found = index.GetLength();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        const MessageLocation& item = index[i];
        if (item.Has(Notation::cLeaf) && item.GetSite() == m_site && item.Id() == m_originId) {
            found = i;
            break;
        }
    }
    if (found == index.GetLength()) {
        LogEchoFailure("Kestle not found", GetArgument());
        return false;
    }
    bool inTrash = false;
    try {
        NotationReference notation(index[found]);
        inTrash = (notation->Flags() & Notation::cInTrash) != 0;
    } catch (const DebuggableException&) {
        LogEchoFailure(toTrash ? "Unable to load notation reference." : "Error reading notation.", GetArgument());
        return false;
    }
    if (inTrash != toTrash) index.SetInTrash(found, toTrash, false);
    LogEchoSuccess(GetArgument());
    return true;
}

bool ActionShellCommand::ResetSettingsEffectiveDates() {
    UnixPlatform::UnixSettingStore& settings = UnixPlatform::ZIVSettingStore();
    const bool client = settings.ResetDates();
    const bool sites = UnixPlatform::ZIVSitesStore().ResetDates();
    const bool administrators = settings.ResetDates(ConstData(cAdministratorsSubsection));
    const bool customSites = settings.ResetDates(ConstData(cCustomSitesSubsection));
    return client && sites && administrators && customSites;
}
