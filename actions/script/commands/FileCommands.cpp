// FileCommands: the file and process commands of the action-script
// language (delete, copy, move, appendfile, createfile until, run, wait,
// extract, utility). Their rows are in ActionCommandCatalogue.h; main thread
// only, on the running action's command object.

#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "actions/downloads/DownloadList.h"
#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ActionCommandHooks.h"
#include "actions/script/ActionShellCommand.h"
#include "actions/script/ThreadCommandState.h"
#include "actions/script/WaitCommandThread.h"
#include "actions/script/commands/TextTokens.h"
#include "evaluation/RelevanceSubstitution.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/storage/StoragePath.h"
#include "runtime/threads/PortableThread.h"
#include "runtime/unix/ChildLauncher.h"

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

FileLocation FileCommands::SiteFile(const ActionShellCommand& command, const char* name) {
    if (!command.m_siteFolderPath) throw FileNotFoundError();
    return FileLocation(FileLocation(command.m_siteFolderPath->CString()), name);
}

bool FileCommands::Delete(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.Substitute(command.GetArgument(), text)) {
        // A path that cannot be named is not there to delete: the action goes on.
        command.LogEchoSubstitutionFailure(command.GetArgument());
        return true;
    }
    const ConstData substituted = text.AsConstData();
    try {
        const FileLocation target(DeletePath(substituted).c_str());
        if (!FileItem().TryToGet(target)) {
            command.LogEchoFailure("File not found", substituted);
            return true;
        }
        FileUtilities::DeleteTree(target);
    } catch (const DebuggableException&) {
        command.LogEchoFailure("Delete failed", substituted);
        return false;
    }
    command.LogEchoSuccess(substituted);
    return true;
}

bool FileCommands::CopyOrMove(ActionShellCommand& command, bool move) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    const ConstData substituted = text.AsConstData();
    TextTokens tokens(substituted);
    const char* first = tokens.First();
    const char* second = first ? tokens.Next() : nullptr;
    if (!first || !*first || !second || !*second) {
        command.LogEchoFailure("Missing source or destination", substituted);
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
        command.LogEchoFailure(move ? "Move failed" : "Copy failed", substituted);
        return false;
    }
    command.LogEchoSuccess(substituted);
    return true;
}

bool FileCommands::AppendFile(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    if (!command.m_appendCreated) {
        try {
            command.m_appendFile = SiteFile(command, StoragePath::cRESERVED_APPEND_FILENAME);
            FileUtilities::ForceNonexistence(command.m_appendFile);
        } catch (const DebuggableException&) {
            command.LogEchoFailure(
                (std::string("Can't remove old '") + StoragePath::cRESERVED_APPEND_FILENAME + "'").c_str(),
                command.GetArgument());
            return false;
        }
        command.LogEchoSuccess(command.GetArgument());
    }
    try {
        ScopeExit close([&command] { command.m_appendPath.CloseQuietly(); });
        command.m_appendPath.OpenExistingOrNew(command.m_appendFile, AdviceFileTypes::Miscellany());
        FileWriter writer(command.m_appendPath, command.m_appendPath.Length());
        writer << text.AsConstData() << ConstData("\n");
        command.m_appendPath.Close();
    } catch (const DebuggableException&) {
        command.LogEchoFailure("Failed writing to file", text.AsConstData());
        return false;
    }
    if (!command.m_appendCreated) {
        command.LogEchoSuccess("file created", text.AsConstData());
        command.m_appendCreated = true;
    }
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool FileCommands::CreateFileUntil(ActionShellCommand& command, ActionCommandContext& context) {
    const ConstData argument = command.GetArgument();
    const char* token = command.FirstArgumentToken(true);
    if (!token || !*token) {
        command.LogEchoFailure("Missing delimiter in command", argument);
        return false;
    }
    const std::string delimiter = token;
    ConstData& script = context.script;
    const void* found =
        script.IsEmpty() ? nullptr : memmem(script.Start(), script.Length(), delimiter.data(), delimiter.size());
    if (!found) {
        command.LogEchoFailure("Missing delimiter in script", argument);
        return false;
    }
    const byte* position = static_cast<const byte*>(found);

    FileLocation target;
    try {
        target = SiteFile(command, StoragePath::cRESERVED_CREATE_FILENAME);
        FileUtilities::ForceNonexistence(target);
    } catch (const DebuggableException&) {
        command.LogEchoFailure(
            (std::string("Can't remove old '") + StoragePath::cRESERVED_CREATE_FILENAME + "'").c_str(), argument);
        return false;
    }

    // Lines taken so far leave the script whatever the outcome.
    ConstData cursor = script;
    ScopeExit consume([&script, &cursor] { script = cursor; });
    try {
        ScopeExit close([&command] { command.m_appendPath.CloseQuietly(); });
        command.m_appendPath.OpenNew(target, AdviceFileTypes::Miscellany());
        FileWriter writer(command.m_appendPath, 0);
        ConstData line;
        for (;;) {
            if (!command.GetLine(cursor, line)) {
                command.LogEchoFailure("Unable to create file", argument);
                return false;
            }
            ++context.lineCounter;
            const bool last = position < line.End();
            if (last) line = ConstData(line.Start(), position);
            Stringy substituted;
            if (!command.Substitute(line, substituted)) {
                command.m_appendPath.CloseQuietly();
                command.LogEchoFailure("Substitution failed while writing file", argument);
                return false;
            }
            writer << substituted.AsConstData() << ConstData("\n");
            if (last) break;
        }
        command.LogEchoSuccess(argument);
        command.m_appendPath.Close();
    } catch (const DebuggableException&) {
        command.LogEchoFailure("Unable to create file", argument);
        return false;
    }
    return true;
}

bool FileCommands::Run(ActionShellCommand& command, ActionCommandContext&) {
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    ThreadCommandState& state = ThreadCommandState::The();
    state.commandText = text;
    LookUpConsoleUser(state);
    if (text.IsEmpty()) return false;
    std::optional<ChildLauncher> launcher = PrepareLauncher(text, state.consoleUser);
    if (!launcher) {
        command.LogEchoFailure("ConvertToArgv failed", text.AsConstData());
        return false;
    }
    switch (launcher->Launch()) {
        case ChildLauncher::Outcome::ForkFailed:
            command.LogEchoFailure(ErrnoDetail("fork failed", launcher->Error()).c_str(), text.AsConstData());
            return false;
        case ChildLauncher::Outcome::ExecFailed:
            command.LogEchoFailure(ErrnoDetail("exec failed", launcher->Error()).c_str(), text.AsConstData());
            return false;
        case ChildLauncher::Outcome::Started:
            break;
    }
    // The program runs on; the agent's SIGCHLD handler reaps it.
    command.LogEchoSuccess(text.AsConstData());
    return true;
}

bool FileCommands::Wait(ActionShellCommand& command, ActionCommandContext& context) {
    ThreadCommandState& state = ThreadCommandState::The();
    state.launcherResult = 0;
    state.launcherExecError = 0;
    Stringy text;
    if (!command.SubstituteArgument(text)) return false;
    state.commandText = text;
    LookUpConsoleUser(state);
    state.launcher.reset();
    if (!text.IsEmpty()) state.launcher = PrepareLauncher(text, state.consoleUser);

    PortableThread* thread = PortableThread::CreatePortableThread(&WaitCommandThread, nullptr);
    if (!thread) {
        command.LogEchoFailure("Thread creation failed", text.AsConstData());
        return false;
    }
    context.thread = thread;

    if (MakeString(text.AsConstData()).starts_with(cRPMCommandPrefix) &&
        ReadYesNoSetting(ClientSettingId::ActionRPMConflictExists)) {
        command.LogEcho("Waiting for rpm completion.", command.GetArgument());
        // The kill flag is the stop value that may change while this
        // thread sleeps; every stop request sets it.
        while (!thread->Completed() && !ControlManager::The().GetStopRequest() && !ThreadKiller::m_kill.load())
            ControlManager::The().Sleep(cRPMWaitSliceMilliseconds, false);
    }
    return true;
}

bool FileCommands::FinishWait(ActionShellCommand& command) {
    ThreadCommandState& state = ThreadCommandState::The();
    const ConstData text = state.commandText.AsConstData();
    state.launcher.reset();
    const int32_t result = state.launcherResult;
    if (result == 0) {
        command.LogEchoSuccess(text);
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
    command.LogEchoFailure(detail.c_str(), text);
    return false;
}

bool FileCommands::Extract(ActionShellCommand& command, ActionCommandContext&) {
    const ConstData argument = command.GetArgument();
    FileLocation folder;
    FileLocation archive;
    if (command.m_siteFolderPath) {
        folder = StoragePath::SiteDownloadLocation(FileLocation(command.m_siteFolderPath->CString()));
        archive = FileLocation(folder, argument);
    }
    if (!command.m_siteFolderPath || !FileItem().TryToGet(archive)) {
        command.LogEchoFailure("Unable to extract file.  Named file not found in __Download folder", argument);
        return false;
    }
    try {
        ActionCommandHooks::The().ExtractArchive(archive, folder);
    } catch (const DebuggableException&) {
        command.LogEchoFailure("Unable to extract archive file.", argument);
        return false;
    }
    command.LogEchoSuccess(argument);
    return true;
}

bool FileCommands::Utility(ActionShellCommand& command, ActionCommandContext&) {
    TextTokens tokens(command.GetArgument());
    const char* token = tokens.First();
    const bool prefixed = token && std::strncmp(token, cUtilityPrefix, cUtilityPrefixLength) == 0 &&
                          (token[cUtilityPrefixLength] == '/' || token[cUtilityPrefixLength] == '\\');
    if (prefixed) {
        const Stringy name(token + cUtilityPrefixLength + 1);
        for (uint32_t i = 0; i < command.m_downloadList.GetCount(); ++i) {
            if (command.m_downloadList.GetDownloadFileInfo(i).GetName() != name) continue;
            command.m_downloadList.SetUtility(i);
            return true;
        }
    }
    command.LogEchoFailure("Unable to mark download as utility.", command.GetArgument());
    return false;
}
bool FileCommands::Copy(ActionShellCommand& command, ActionCommandContext&) { return CopyOrMove(command, false); }

bool FileCommands::Move(ActionShellCommand& command, ActionCommandContext&) { return CopyOrMove(command, true); }
