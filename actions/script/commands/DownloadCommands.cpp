// DownloadCommands: the download commands of the action-script language
// (download, download as, download now as, prefetch). Their rows are in
// ActionCommandCatalogue.h; main thread only, on the running action's
// command object; a fetch-now download runs on DownloadCommandThread.

#include <cstring>
#include <string>

#include "actions/downloads/DownloadList.h"
#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ActionShellCommand.h"
#include "actions/script/DownloadCommandThread.h"
#include "actions/script/DownloadLine.h"
#include "actions/script/ThreadCommandState.h"
#include "actions/script/commands/TextTokens.h"
#include "formats/url/HideURLCredentials.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/PortableThread.h"
#include "transport/http/TransportStatus.h"

namespace {

// The failure detail of a download name that would leave the download folder.
constexpr char cInvalidDownloadName[] = "Download name is invalid.";

// The form of download line each download command reads.
DownloadLine::Kind LineKind(uint32_t code) {
    if (code == ActionCommand::DownloadAs) return DownloadLine::Kind::DownloadAs;
    if (code == ActionCommand::DownloadNowAs) return DownloadLine::Kind::DownloadNowAs;
    return DownloadLine::Kind::Download;
}

}  // namespace

void DownloadCommands::LogDownloadSuccess(const ActionShellCommand& command, const char* detail, ConstData text) {
    command.LogEchoSuccess(HideURLCredentials(ConstData(detail)).c_str(), ConstData(HideURLCredentials(text)));
}

void DownloadCommands::LogDownloadFailure(const ActionShellCommand& command, const std::string& detail,
                                          ConstData text) {
    command.LogEchoFailure(HideURLCredentials(ConstData(detail)).c_str(), ConstData(HideURLCredentials(text)));
}

bool DownloadCommands::DownloadMarkedRequired(const ActionShellCommand& command) {
    if (command.m_downloadOrdinal >= command.m_downloadList.GetCount()) return false;
    return command.m_downloadList.GetDownloadFileInfo(command.m_downloadOrdinal).m_required;
}

bool DownloadCommands::Download(ActionShellCommand& command, ActionCommandContext& context) {
    const DownloadLine::Kind kind = LineKind(command.GetCommandType());
    ThreadCommandState& state = ThreadCommandState::The();
    const ConstData argument = command.GetArgument();
    state.commandText = Stringy(argument);
    const DownloadLine line(kind, argument);
    state.openOption = line.OpenOption();
    if (line.Failure()) {
        LogDownloadFailure(command, line.Failure(), argument);
        return false;
    }

    // The URL: substituted when it is fetched now; otherwise as written, the
    // download manager having fetched it before the run.
    std::string url;
    if (line.FetchNow()) {
        Stringy substituted;
        if (!command.Substitute(line.URLText(), substituted)) {
            command.LogEchoSubstitutionFailure(ConstData(HideURLCredentials(argument)));
            return false;
        }
        url = DownloadLine::FirstURL(substituted.AsConstData());
    } else {
        if (!DownloadMarkedRequired(command)) {
            LogDownloadFailure(
                command, "File was not marked for prefetch in download pre-pass '" + MakeString(line.URLText()) + "'",
                argument);
            return false;
        }
        url = DownloadLine::FirstURL(line.URLText());
    }
    if (url.empty()) {
        LogDownloadFailure(command, "No URL to download", argument);
        return false;
    }
    if (DownloadLine::IsLocalFileURL(url)) {
        LogDownloadFailure(command, "Can't download local file '" + url + "'", argument);
        return false;
    }
    const std::string name = line.FileName(url);
    if (!line.IsSafeFileName(name)) {
        LogDownloadFailure(command, cInvalidDownloadName, argument);
        return false;
    }
    // The running action names the site's folder before the first line runs.
    if (!command.m_siteFolderPath) {
        LogDownloadFailure(command, "No site folder for download", argument);
        return false;
    }

    state.downloadTarget = FileLocation(
        StoragePath::SiteDownloadLocation(FileLocation(command.m_siteFolderPath->CString())), name.c_str());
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
            LogDownloadFailure(command, "Thread creation failed", argument);
            return false;
        }
        context.thread = thread;
        return true;
    }

    state.downloadStatus = TransportStatus::Success();
    FileItem collected;
    state.downloadedLength = collected.TryToGet(state.downloadTarget) ? static_cast<uint32_t>(collected.Length()) : 0;
    LogDownloadSuccess(command, "Using download manager collected file", argument);
    return true;
}

bool DownloadCommands::FinishDownload(ActionShellCommand& command) {
    ThreadCommandState& state = ThreadCommandState::The();
    const ConstData text = state.commandText.AsConstData();
    auto checkpoint = [](int step) {
        EMsg::DebugMessage(("checkpoint " + std::to_string(step) + " (DownloadCommandCleanup)").c_str());
    };
    checkpoint(2);
    if (state.removeFailed) {
        LogDownloadFailure(command,
                           std::string("Can't remove local file '") + state.downloadTarget.FullPathName() + "'", text);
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
        LogDownloadSuccess(command, nullptr, text);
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
        LogDownloadFailure(command, "Canceled", text);
        return false;
    }
    checkpoint(11);
    LogDownloadFailure(command, "Can't download file '" + status + "'", text);
    return false;
}

bool DownloadCommands::Prefetch(ActionShellCommand& command, ActionCommandContext&) {
    const ConstData argument = command.GetArgument();
    ThreadCommandState::The().commandText = Stringy(argument);
    TextTokens tokens(argument);
    const char* fields[4] = {tokens.First(), nullptr, nullptr, nullptr};
    for (int i = 1; i < 4 && fields[i - 1]; ++i) fields[i] = tokens.Next();
    for (const char* field : fields) {
        if (field && *field) continue;
        LogDownloadFailure(command, "Missing <name> sha1:<value> size:<value> <url> for prefetch", argument);
        return false;
    }
    const std::string name = fields[0];
    const std::string url = fields[3];
    if (!DownloadMarkedRequired(command)) {
        LogDownloadFailure(command, "File was not marked for prefetch in download pre-pass '" + url + "'", argument);
        return false;
    }
    if (DownloadLine::IsLocalFileURL(url)) {
        LogDownloadFailure(command, "Can't download local file '" + url + "'", argument);
        return false;
    }
    if (!DownloadLine::IsSafeGivenName(name)) {
        LogDownloadFailure(command, cInvalidDownloadName, argument);
        return false;
    }
    LogDownloadSuccess(command, "Prefetch download manager collected file", argument);
    return true;
}
