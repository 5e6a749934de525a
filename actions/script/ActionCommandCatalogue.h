// ActionCommandCatalogue: every command of the action-script language, one
// row each: its keyword, its stored code, the lowest agent version that
// understands it, and the handler that runs it (with, for a command that
// runs on a thread of its own, the one that finishes it). The parser's
// keyword lookup and ActionShellCommand's dispatch both read these rows, so
// adding or changing a command touches its row and its family's file.
//
// The handlers live by family in actions/script/commands/: file and process
// (FileCommands), download (DownloadCommands), setting and site
// (SettingCommands), module (ModuleCommands) and action control
// (ControlCommands). A handler answers true when the action goes on with the
// next line, false when it ends at this line (see ActionShellCommand.h). A
// row without a handler is a command this platform recognises but does not
// run, or a block keyword that ProcessBlockControl consumes before a line
// reaches dispatch; dispatch answers false for it without a log line.
//
// Constant data made when the program is compiled; any thread may read it.
// ActionCommandCatalogue.cpp checks the rows against the codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"

class ActionShellCommand;
class FileLocation;
struct ActionCommandContext;
class Site;
namespace UnixPlatform {
class UnixSettingStore;
}

namespace ActionCommand {

// The code of a command; 0 before any line was read and after a line no
// keyword begins. The codes are those of stored action records and differ
// from the order of the rows.
enum Code : uint32_t {
    NoCommand = 0,
    Delete = 1,
    Copy = 2,
    Move = 3,
    RegSet = 4,
    RegDelete = 5,
    KestleDelete = 6,
    EnableGathering = 7,
    PauseWhile = 8,
    KestleClose = 9,
    KestleRestore = 10,
    BrowseTo = 11,
    Dos = 12,
    Run = 13,
    Wait = 14,
    Script = 15,
    Open = 16,
    Download = 17,
    AppendFile = 18,
    Unsubscribe = 19,
    ModuleDelete = 20,
    ModuleAdd = 21,
    ModuleCommit = 22,
    SiteForceEvaluation = 23,
    SiteGatherSchedulePublisher = 24,
    SiteGatherScheduleManual = 25,
    SiteGatherScheduleDisable = 26,
    SiteGatherScheduleSeconds = 27,
    ContinueIf = 28,
    Comment = 29,
    SetClock = 30,
    Restart = 31,
    Shutdown = 32,
    ActionLockIndefinite = 33,
    ActionUnlock = 34,
    ActionLockUntil = 35,
    ActionRequiresRestart = 36,
    ActionMayRequireRestart = 37,
    ActionRequiresLogin = 38,
    ActionParameterQuery = 39,
    Setting = 40,
    SettingDelete = 41,
    AdministratorAdd = 42,
    AdministratorDelete = 43,
    AdministrativeRightsEnable = 44,
    AdministrativeRightsDisable = 45,
    RunDetached = 46,
    WaitDetached = 47,
    RelaySelect = 48,
    ArchiveNow = 49,
    Extract = 50,
    Utility = 51,
    DownloadAs = 52,
    DownloadNowAs = 53,
    If = 54,
    ElseIf = 55,
    Else = 56,
    EndIf = 57,
    Parameter = 58,
    CreateFileUntil = 59,
    Prefetch = 60,
    CustomSiteSubscribe = 61,
    CustomSiteUnsubscribe = 62,
    RunHidden = 63,
    WaitHidden = 64,
    ActionUsesWow64Redirection = 65,
    RegSet64 = 66,
    RegDelete64 = 67,
    Script64 = 68,
    ActionLaunchPreferenceLowPriority = 69,
    ActionLaunchPreferenceNormalPriority = 70,
    NotifyClient = 71,
    Subscribe = 72,
};

// Codes 1 to cCount name one row each.
constexpr uint32_t cCount = 72;

// Runs the command the object read last.
using Handler = bool (*)(ActionShellCommand& command, ActionCommandContext& context);
// Finishes a command that ran on a thread, once the thread finished; true
// when it succeeded.
using Finisher = bool (*)(ActionShellCommand& command);

// What dispatch does with a row.
enum class Dispatch : uint8_t {
    Runs,         // the handler runs the command
    Threaded,     // the handler starts a thread, the finisher completes it
    Block,        // consumed by the parser's block control; never dispatched
    Unsupported,  // recognised, without an implementation on this platform
};

struct Row {
    const char* keyword;  // lower case, words joined by single spaces
    Code code;
    Dispatch dispatch;
    uint16_t minimumVersion[4];
    Handler handler;  // null: not run on this platform, or a block keyword
    Finisher finish;  // null: the command is done when its handler returns
};

}  // namespace ActionCommand

// The handler families. Each is a friend of ActionShellCommand: a handler
// works on the command object's state (its argument, site, parameter table,
// download list, the append file) and writes its log lines through it.
using ActionCommandHandlerSignature = bool(ActionShellCommand&, ActionCommandContext&);

// delete, copy, move, appendfile, createfile until, run, wait, extract,
// utility. wait starts the launcher thread into the thread slot (and holds
// the main thread while an rpm command runs); FinishWait finishes it.
struct FileCommands {
    static ActionCommandHandlerSignature Delete, Copy, Move, AppendFile, CreateFileUntil, Run, Wait, Extract, Utility;
    static bool FinishWait(ActionShellCommand& command);

private:
    static bool CopyOrMove(ActionShellCommand& command, bool move);
    // A file of the site's directory; FileNotFoundError before the running
    // action named the directory.
    static FileLocation SiteFile(const ActionShellCommand& command, const char* name);
};

// download, download as, download now as, prefetch. The three download
// commands share one handler: the form of the line (DownloadLine) follows
// from the command's code. A file collected before the run is only checked;
// one fetched now starts the download thread into the thread slot, and
// FinishDownload finishes it.
struct DownloadCommands {
    static ActionCommandHandlerSignature Download, Prefetch;
    static bool FinishDownload(ActionShellCommand& command);

private:
    // Whether the pre-pass met the current download line in a branch that
    // ran (false when the list has no entry for it).
    static bool DownloadMarkedRequired(const ActionShellCommand& command);
    // The success and failure lines, with the credentials of URLs in the
    // detail and the text hidden.
    static void LogDownloadSuccess(const ActionShellCommand& command, const char* detail, ConstData text);
    static void LogDownloadFailure(const ActionShellCommand& command, const std::string& detail, ConstData text);
};

// The setting, administration and site commands. The dated writes count as
// done when the store returns true or reports a change; a date TextToTime
// cannot read throws out of WriteDatedSetting.
struct SettingCommands {
    static ActionCommandHandlerSignature KestleDelete, KestleRestore, EnableGathering, Unsubscribe, Subscribe,
        SiteForceEvaluation, SiteGatherSchedulePublisher, SiteGatherScheduleManual, SiteGatherScheduleDisable,
        SiteGatherScheduleSeconds, Setting, SettingDelete, AdministratorAdd, AdministratorDelete,
        AdministrativeRightsEnable, AdministrativeRightsDisable, RelaySelect, CustomSiteSubscribe,
        CustomSiteUnsubscribe;

private:
    static bool SetScheduleOption(ActionShellCommand& command, uint32_t option);
    static bool WriteSetting(ActionShellCommand& command, bool remove);
    static bool WriteAdministrator(ActionShellCommand& command, bool add);
    static bool WriteAdministrativeRights(ActionShellCommand& command, bool enable);
    static bool WriteCustomSite(ActionShellCommand& command, bool subscribe);
    static bool MoveKestle(ActionShellCommand& command, bool toTrash);
    // Writes the value (deletes the name when value is null) at the date;
    // returnedTrue tells whether the store's operation itself returned true.
    static bool WriteDatedSetting(UnixPlatform::UnixSettingStore& store, const std::string& subsection,
                                  const std::string& name, const std::string* value, const char* dateText,
                                  bool& returnedTrue);
    // The same, false also when the date cannot be read.
    static bool TryWriteDatedSetting(UnixPlatform::UnixSettingStore& store, const std::string& subsection,
                                     const std::string& name, const std::string* value, const char* dateText);
    // The first listed site whose decoded URL ends with the tag (ASCII case folded).
    static Site* SiteEndingWith(const std::string& tag);
    static bool InSiteList(const Site* site);
};

// module delete, module add, module commit and archive now. A module name is
// one path component (CheckModuleName); module delete and module add refuse
// any other, and module commit skips a deletion marker naming one.
struct ModuleCommands {
    static ActionCommandHandlerSignature ModuleDelete, ModuleAdd, ModuleCommit, ArchiveNow;

private:
    // One line of the client log of the action's site (the plain log without a site).
    static void LogModuleLine(const ActionShellCommand& command, const std::string& line);
};

// The action control commands: comments, conditions, pauses, the clock, the
// post-action restart, action locks, restart marks, parameters, notify
// client.
struct ControlCommands {
    static ActionCommandHandlerSignature Comment, ContinueIf, PauseWhile, SetClock, RestartOrShutdown, ActionLockUntil,
        ActionLockIndefinite, ActionUnlock, ActionRequiresRestart, ActionMayRequireRestart, ArgumentOnlySuccess,
        Parameter, NotifyClient;

private:
    // The lock commands work only while the lock controller is "console";
    // false after the failure line otherwise.
    static bool LockControllerIsConsole(const ActionShellCommand& command);
    // Writes "__LockState" with the value, effective at the date text; false
    // for a missing or unreadable date or a refused write.
    static bool WriteActionLock(const char* value, const char* dateText);
    static bool WriteLockValue(ActionShellCommand& command, const char* value);
    static bool RequireRestart(ActionShellCommand& command, bool onlyWhenPending);
};

namespace ActionCommand {

constexpr Row Runs(const char* keyword, Code code, const uint16_t (&version)[4], Handler handler) {
    return {keyword, code, Dispatch::Runs, {version[0], version[1], version[2], version[3]}, handler, nullptr};
}
// Runs on a thread of its own, which finish completes.
constexpr Row Threaded(const char* keyword, Code code, const uint16_t (&version)[4], Handler handler, Finisher finish) {
    return {keyword, code, Dispatch::Threaded, {version[0], version[1], version[2], version[3]}, handler, finish};
}
// Consumed by the parser's block control.
constexpr Row Block(const char* keyword, Code code, const uint16_t (&version)[4]) {
    return {keyword, code, Dispatch::Block, {version[0], version[1], version[2], version[3]}, nullptr, nullptr};
}
// Recognised, without an implementation on this platform.
constexpr Row Unsupported(const char* keyword, Code code, const uint16_t (&version)[4]) {
    return {keyword, code, Dispatch::Unsupported, {version[0], version[1], version[2], version[3]}, nullptr, nullptr};
}

// The rows in matching order: a keyword that begins with another stands
// before it ("download now as", "download as", "download").
inline constexpr Row cRows[] = {
    Runs("delete", Delete, {0, 0, 0, 0}, &FileCommands::Delete),
    Runs("copy", Copy, {0, 0, 0, 0}, &FileCommands::Copy),
    Runs("move", Move, {0, 0, 0, 0}, &FileCommands::Move),
    Unsupported("regset64", RegSet64, {6, 0, 0, 0}),
    Unsupported("regdelete64", RegDelete64, {6, 0, 0, 0}),
    Unsupported("script64", Script64, {6, 0, 0, 0}),
    Unsupported("regset", RegSet, {0, 0, 0, 0}),
    Unsupported("regdelete", RegDelete, {0, 0, 0, 0}),
    Runs("kestle delete", KestleDelete, {0, 0, 0, 0}, &SettingCommands::KestleDelete),
    Runs("pause while", PauseWhile, {0, 0, 0, 0}, &ControlCommands::PauseWhile),
    Runs("enable gathering", EnableGathering, {0, 0, 0, 0}, &SettingCommands::EnableGathering),
    Unsupported("kestle close", KestleClose, {0, 0, 0, 0}),
    Runs("kestle restore", KestleRestore, {0, 0, 0, 0}, &SettingCommands::KestleRestore),
    Unsupported("browse to", BrowseTo, {0, 0, 0, 0}),
    Unsupported("dos", Dos, {0, 0, 0, 0}),
    Unsupported("runhidden", RunHidden, {6, 0, 0, 0}),
    Unsupported("waithidden", WaitHidden, {6, 0, 0, 0}),
    Unsupported("rundetached", RunDetached, {0, 0, 0, 0}),
    Unsupported("waitdetached", WaitDetached, {0, 0, 0, 0}),
    Runs("run", Run, {0, 0, 0, 0}, &FileCommands::Run),
    Threaded("wait", Wait, {0, 0, 0, 0}, &FileCommands::Wait, &FileCommands::FinishWait),
    Unsupported("script", Script, {0, 0, 0, 0}),
    Unsupported("open", Open, {0, 0, 0, 0}),
    Threaded("download now as", DownloadNowAs, {6, 0, 0, 0}, &DownloadCommands::Download,
             &DownloadCommands::FinishDownload),
    Threaded("download as", DownloadAs, {6, 0, 0, 0}, &DownloadCommands::Download, &DownloadCommands::FinishDownload),
    Threaded("download", Download, {0, 0, 0, 0}, &DownloadCommands::Download, &DownloadCommands::FinishDownload),
    Runs("appendfile", AppendFile, {0, 0, 0, 0}, &FileCommands::AppendFile),
    Runs("unsubscribe", Unsubscribe, {0, 0, 0, 0}, &SettingCommands::Unsubscribe),
    Runs("module delete", ModuleDelete, {0, 0, 0, 0}, &ModuleCommands::ModuleDelete),
    Runs("module add", ModuleAdd, {0, 0, 0, 0}, &ModuleCommands::ModuleAdd),
    Runs("module commit", ModuleCommit, {0, 0, 0, 0}, &ModuleCommands::ModuleCommit),
    Runs("//", Comment, {0, 0, 0, 0}, &ControlCommands::Comment),
    Runs("site force evaluation", SiteForceEvaluation, {0, 0, 0, 0}, &SettingCommands::SiteForceEvaluation),
    Runs("site gather schedule publisher", SiteGatherSchedulePublisher, {0, 0, 0, 0},
         &SettingCommands::SiteGatherSchedulePublisher),
    Runs("site gather schedule manual", SiteGatherScheduleManual, {0, 0, 0, 0},
         &SettingCommands::SiteGatherScheduleManual),
    Runs("site gather schedule disable", SiteGatherScheduleDisable, {0, 0, 0, 0},
         &SettingCommands::SiteGatherScheduleDisable),
    Runs("site gather schedule seconds", SiteGatherScheduleSeconds, {0, 0, 0, 0},
         &SettingCommands::SiteGatherScheduleSeconds),
    Runs("continue if", ContinueIf, {0, 0, 0, 0}, &ControlCommands::ContinueIf),
    Runs("set clock", SetClock, {0, 0, 0, 0}, &ControlCommands::SetClock),
    Runs("restart", Restart, {0, 0, 0, 0}, &ControlCommands::RestartOrShutdown),
    Runs("shutdown", Shutdown, {0, 0, 0, 0}, &ControlCommands::RestartOrShutdown),
    Runs("action lock until", ActionLockUntil, {0, 0, 0, 0}, &ControlCommands::ActionLockUntil),
    Runs("action lock indefinite", ActionLockIndefinite, {0, 0, 0, 0}, &ControlCommands::ActionLockIndefinite),
    Runs("action unlock", ActionUnlock, {0, 0, 0, 0}, &ControlCommands::ActionUnlock),
    Runs("action requires restart", ActionRequiresRestart, {0, 0, 0, 0}, &ControlCommands::ActionRequiresRestart),
    Runs("action may require restart", ActionMayRequireRestart, {0, 0, 0, 0},
         &ControlCommands::ActionMayRequireRestart),
    Runs("action requires login", ActionRequiresLogin, {0, 0, 0, 0}, &ControlCommands::ArgumentOnlySuccess),
    Runs("action parameter query", ActionParameterQuery, {0, 0, 0, 0}, &ControlCommands::ArgumentOnlySuccess),
    Runs("setting delete", SettingDelete, {0, 0, 0, 0}, &SettingCommands::SettingDelete),
    Runs("setting", Setting, {0, 0, 0, 0}, &SettingCommands::Setting),
    Runs("administrator add", AdministratorAdd, {0, 0, 0, 0}, &SettingCommands::AdministratorAdd),
    Runs("administrator delete", AdministratorDelete, {0, 0, 0, 0}, &SettingCommands::AdministratorDelete),
    Runs("administrative rights enable", AdministrativeRightsEnable, {0, 0, 0, 0},
         &SettingCommands::AdministrativeRightsEnable),
    Runs("administrative rights disable", AdministrativeRightsDisable, {0, 0, 0, 0},
         &SettingCommands::AdministrativeRightsDisable),
    Runs("subscribe", Subscribe, {0, 0, 0, 0}, &SettingCommands::Subscribe),
    Runs("relay select", RelaySelect, {0, 0, 0, 0}, &SettingCommands::RelaySelect),
    Runs("archive now", ArchiveNow, {0, 0, 0, 0}, &ModuleCommands::ArchiveNow),
    Runs("extract", Extract, {0, 0, 0, 0}, &FileCommands::Extract),
    Runs("utility", Utility, {6, 0, 0, 0}, &FileCommands::Utility),
    Block("if", If, {6, 0, 0, 0}),
    Block("elseif", ElseIf, {6, 0, 0, 0}),
    Block("else", Else, {6, 0, 0, 0}),
    Block("endif", EndIf, {6, 0, 0, 0}),
    Runs("parameter", Parameter, {6, 0, 0, 0}, &ControlCommands::Parameter),
    Runs("createfile until", CreateFileUntil, {6, 0, 0, 0}, &FileCommands::CreateFileUntil),
    Runs("prefetch", Prefetch, {6, 0, 0, 0}, &DownloadCommands::Prefetch),
    Runs("custom site subscribe", CustomSiteSubscribe, {6, 0, 0, 0}, &SettingCommands::CustomSiteSubscribe),
    Runs("custom site unsubscribe", CustomSiteUnsubscribe, {6, 0, 0, 0}, &SettingCommands::CustomSiteUnsubscribe),
    Unsupported("action uses wow64 redirection", ActionUsesWow64Redirection, {6, 0, 0, 0}),
    Unsupported("action launch preference low-priority", ActionLaunchPreferenceLowPriority, {6, 0, 0, 0}),
    Unsupported("action launch preference normal-priority", ActionLaunchPreferenceNormalPriority, {6, 0, 0, 0}),
    Runs("notify client", NotifyClient, {6, 0, 14, 0}, &ControlCommands::NotifyClient),
};

// The index in cRows of the row of each code (cCount for 0, which has none).
constexpr std::array<uint8_t, cCount + 1> MakeRowOfCode() {
    std::array<uint8_t, cCount + 1> index{};
    for (uint8_t& at : index) at = cCount;
    for (uint32_t i = 0; i < cCount; ++i) {
        if (cRows[i].code >= 1 && cRows[i].code <= cCount) index[cRows[i].code] = static_cast<uint8_t>(i);
    }
    return index;
}
inline constexpr std::array<uint8_t, cCount + 1> cRowOfCode = MakeRowOfCode();

// The row of the code; null for 0 and codes above cCount.
constexpr const Row* RowOf(uint32_t code) {
    if (code == 0 || code > cCount || cRowOfCode[code] >= cCount) return nullptr;
    return &cRows[cRowOfCode[code]];
}

}  // namespace ActionCommand
