// ActionShellCommand: runs the commands of one action script. It is the
// script parser that also knows the action it belongs to (its id, its item's
// position in the content index, its site, its origin item, its parameter
// table and download list) and turns each line the running action hands it
// into the command's effect: Execute runs the handler of the command's row
// in the catalogue (ActionCommandCatalogue.h), CleanUp its finisher for a
// command that ran on a thread, and
// the log operations write the action's "Command succeeded" / "Command
// failed" lines to the client log of the action's site.
//
// The running action owns the object for the action's whole run; the
// download configuration, parameter table and download list are the action
// record's, referenced and not copied, and must outlive it; the site and the
// two path texts are not owned either. Main thread only (the handlers use
// the relevance engine, the settings and the content index). A fetch-now
// download and a wait run on a thread of their own (DownloadCommandThread,
// WaitCommandThread), which shares only ThreadCommandState with this object:
// Execute fills it before the thread starts, CleanUp reads it after the
// thread finished. run and wait start their programs through ChildLauncher,
// prepared here on the main thread.
//
// Relevance in an argument is substituted inside the command context: an
// evaluation context for the action's site and item, with the process-wide
// origin item id set to the action's origin item; both are put back on every
// exit, also when the substitution throws.
//
// Results: a handler answers true when the action may go on with the next
// line and false when it ends the action at this line, after writing its
// "Command failed" line (unsupported commands write nothing). What the
// engine throws out of a substitution (an interruption) passes to the
// caller; EvaluateCondition throws SubstitutionError.
#pragma once

#include <cstdint>
#include <string>

#include "actions/script/ActionShellParser.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "runtime/files/FileWritingPath.h"

class ActionParameterTable;
class DownloadConfiguration;
class DownloadList;
class PortableThread;
class Site;

// What Execute may change for the running action.
struct ActionCommandContext {
    // Set to the thread a command started (wait, the downloads).
    PortableThread*& thread;
    // Set while pause while holds the action; Execute is then called
    // again for the same line.
    bool& paused;
    // The post-action restart or shutdown: its delay in seconds and
    // whether it is forced.
    uint32_t& postActionSeconds;
    bool& postActionForce;
    // The action's header fixed the post-action values: the script does
    // not change them.
    bool postActionParsed;
    // The rest of the script and the count of lines read from it, which
    // createfile until reads further.
    ConstData& script;
    uint32_t& lineCounter;
};

class ActionShellCommand : public ActionShellParser {
public:
    // The parser starts as a fresh one, with no argument; the path texts are
    // null until the running action sets them. Deletes the module stage
    // directory with everything in it when it exists (module add makes it
    // again), so nothing an earlier action staged is left for this one; a
    // stage that cannot be deleted is left as it is.
    ActionShellCommand(uint64_t actionId, uint32_t adviceIndex, Site* site, uint64_t originId,
                       const DownloadConfiguration& downloadConfiguration, ActionParameterTable& parameters,
                       DownloadList& downloadList);
    // Deletes the module stage directory again.
    ~ActionShellCommand() override;

    // What Execute may change for the running action.
    using ExecuteContext = ActionCommandContext;

    // Runs the command GetCommand read last; true when the action goes on.
    bool Execute(ExecuteContext& context);
    // Finishes the command that ran on a thread, once the caller saw the
    // thread finish; true when it succeeded (at once for every other code).
    bool CleanUp();

    // The running action calls it when the content index is renumbered.
    void SetAdviceIndex(uint32_t index) { m_adviceIndex = index; }
    // The site's notation directory and its content directory, as full path
    // texts owned by the running action (null until set).
    void SetSiteTempPath(const Stringy* path) { m_siteTempPath = path; }
    void SetSiteFolderPath(const Stringy* path) { m_siteFolderPath = path; }

    // The keyword of the current command, one space and the argument; empty
    // when no row has the current code.
    Stringy Echo() const;

    // The condition of an if or elseif, substituted in the command context:
    // true when the result, white space removed at both ends, is "true"
    // (ASCII case folded). SubstitutionError (with the line number) when the
    // substitution fails.
    bool EvaluateCondition(ConstData condition) override;

    // The action log lines. Each writes one entry for the action's site: the
    // prefix and a space (neither when the prefix is null or empty), the
    // current command's keyword, a space, the text, " (kestle ", the id of
    // the item at the advice index and ")"; nothing when no row has the
    // current code. Never throw.
    void LogEcho(const char* prefix, ConstData text) const;
    // "Command succeeded", with " (" detail ")" when a detail is given.
    void LogEchoSuccess(ConstData text) const;
    void LogEchoSuccess(const char* detail, ConstData text) const;
    // "Command failed", with " (" detail ")" when a detail is given.
    void LogEchoFailure(const char* detail, ConstData text) const;
    // "Command failed (Relevance substitution failed)".
    void LogEchoSubstitutionFailure(ConstData text) const;
    // "Paused", only once until another line of the action is written.
    void LogEchoPaused(ConstData text) const;
    void LogEchoNotPaused(ConstData text) const;

    // Resets the effective dates of every setting of the client store and of
    // the sites store, then of the client store's "Administrators" and
    // "CustomSites" subsections (the client reset); true when all four did.
    static bool ResetSettingsEffectiveDates();
    // A setting or administrator name as the store keeps it: percent-decoded,
    // then every byte but ASCII letters, digits, '_', ' ' and '-' written as
    // '%' and two upper-case hexadecimal digits ("a.b" is "a%2Eb").
    static std::string StoredSettingName(const char* name);
    // 1 to 64 bytes of ASCII letters, digits, '_' and '-'.
    static bool IsValidSiteTag(const char* tag);
    // The seconds of "site gather schedule seconds": a decimal from 1 to
    // 4294967295, white space around it allowed; false for anything else
    // (seconds then unchanged).
    static bool ParseGatherSeconds(ConstData text, uint32_t& seconds);

    uint64_t ActionId() const { return m_actionId; }
    uint64_t OriginId() const { return m_originId; }
    uint32_t AdviceIndex() const { return m_adviceIndex; }

protected:
    // Appends the text to out with its relevance substituted, inside the
    // command context; false when the substitution fails.
    bool Substitute(ConstData text, Stringy& out) const;
    // The current argument substituted into out; false, with the failure
    // line written, when an expression in it fails.
    bool SubstituteArgument(Stringy& out) const;

    uint64_t m_actionId;
    const DownloadConfiguration& m_downloadConfiguration;
    ActionParameterTable& m_parameters;
    DownloadList& m_downloadList;
    const Stringy* m_siteTempPath = nullptr;
    const Stringy* m_siteFolderPath = nullptr;
    uint32_t m_adviceIndex;
    Site* m_site;
    // The whole 64-bit id: an id cut to its low half names another item.
    uint64_t m_originId;
    // The site directory's __appendfile once the first appendfile ran, the
    // descriptor appendfile and createfile until write through, and whether
    // the first appendfile of this action has run.
    FileLocation m_appendFile;
    FileWritingPath m_appendPath;
    bool m_appendCreated = false;

private:
    // The handler families (ActionCommandCatalogue.h) work on this state.
    friend struct FileCommands;
    friend struct DownloadCommands;
    friend struct SettingCommands;
    friend struct ModuleCommands;
    friend struct ControlCommands;

    // The id of the item at the advice index; 0 when there is none.
    uint64_t ItemId() const;
};
