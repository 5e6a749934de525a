#include "actions/script/ActionShellCommand.h"

#include <new>
#include <string>

#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ConditionText.h"
#include "actions/script/ThreadCommandState.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/RelevanceSubstitution.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/walk/NewEvaluationContext.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

constexpr char cSucceeded[] = "Command succeeded";
constexpr char cFailed[] = "Command failed";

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
    // Codes without a row, and rows without a handler, fail without a log line.
    const ActionCommand::Row* row = ActionCommand::RowOf(GetCommandType());
    if (!row || !row->handler) return false;
    return row->handler(*this, context);
}

bool ActionShellCommand::CleanUp() {
    const ActionCommand::Row* row = ActionCommand::RowOf(GetCommandType());
    if (!row || !row->finish) return true;
    return row->finish(*this);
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

Stringy ActionShellCommand::Echo() const {
    const char* keyword = KeywordOf(GetCommandType());
    if (!keyword) return Stringy();
    Stringy echo(keyword);
    echo += ' ';
    echo += GetArgument();
    return echo;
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
