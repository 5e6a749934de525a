#include "actions/lifecycle/ActiveAction.h"

#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionStateBlock.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/script/ActionShellCommand.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "runtime/threads/PortableThread.h"
#include "runtime/unix/ChildLauncher.h"
#include "sites/Site.h"

// The shell script's child and the thread that waits for it. The launcher
// is made on the main thread (it allocates); the thread only launches and
// waits. status: 0 while the wait goes on and after a script that ran, -1
// when the script could not be started, otherwise the errno value that
// ended the wait. Written by the thread, read by the action after the
// thread's record reports it completed.
struct ActiveAction::ScriptRun {
    explicit ScriptRun(const std::string& path)
        : launcher(std::vector<std::string>{path}, ChildLauncher::CurrentEnvironmentWith("")) {}

    ChildLauncher launcher;
    std::atomic<int32_t> status{0};
};

namespace {

constexpr int32_t cScriptNotStarted = -1;
// The pause before waiting again after a signal interrupted the wait.
constexpr uint32_t cInterruptedWaitRetryMilliseconds = 100;
// Owner read, write and execute.
constexpr mode_t cScriptFileMode = 0700;
// The temporary file's name: "__ziv<n>".
constexpr const char* cScriptFileSuffix = "ziv";

bool IsShellScript(MIMEType type) { return type == ActiveAction::OctetStreamType() || type == ActiveAction::ShType(); }

MIMEType ApplicationType(ConstData subtype) {
    return MIMEType::Lookup(MIMEMajorType(MIMEMajorType::cApplication), subtype);
}

// A try begins on a leaf's block; the stop line of the last try stays
// until this one ends (only a group run marks it as under way).
void StartTry(NotationActionState& block, Instant now) {
    const uint16_t stopLine = block.stopLine;
    ActionStateBlock::StartRun(block, now);
    block.stopLine = stopLine;
}

void WaitForScript(ActiveAction::ScriptRun& run, pid_t child) {
    for (;;) {
        // The exit status plays no part: a script that ran has completed.
        if (waitpid(child, nullptr, 0) >= 0) return;
        // Reaped by the agent's SIGCHLD handler first.
        if (errno == ECHILD) return;
        if (errno != EINTR) {
            run.status = errno;
            return;
        }
        MilliSecondSleep(cInterruptedWaitRetryMilliseconds);
        if (run.status.load() != 0) return;
    }
}

// The thread body; the argument is a heap copy of the shared run record,
// which the thread deletes, so the record outlives an action that let the
// thread go.
void ScriptThread(void* argument) {
    const std::unique_ptr<std::shared_ptr<ActiveAction::ScriptRun>> held(
        static_cast<std::shared_ptr<ActiveAction::ScriptRun>*>(argument));
    ActiveAction::ScriptRun& run = **held;
    ChildLauncher::Outcome outcome = ChildLauncher::Outcome::ForkFailed;
    try {
        outcome = run.launcher.Launch();
    } catch (const std::bad_alloc&) {
        // Memory ran out before the fork: nothing was started.
    }
    switch (outcome) {
        case ChildLauncher::Outcome::ForkFailed:
            EMsg::DebugMessage("wait for script command failure: fork() returned -1.");
            run.status = cScriptNotStarted;
            return;
        case ChildLauncher::Outcome::ExecFailed:
            EMsg::DebugMessage("wait for script command failure: execv() returned.");
            run.status = cScriptNotStarted;
            return;
        case ChildLauncher::Outcome::Started:
            break;
    }
    WaitForScript(run, run.launcher.ChildId());
}

}  // namespace

MIMEType ActiveAction::ActionScriptType() {
    static ProcessWide<const MIMEType> type{ApplicationType("x-kestle-windows-shell")};
    return *type;
}

MIMEType ActiveAction::OctetStreamType() {
    static ProcessWide<const MIMEType> type{ApplicationType("octet-stream")};
    return *type;
}

MIMEType ActiveAction::ShType() {
    static ProcessWide<const MIMEType> type{ApplicationType("x-sh")};
    return *type;
}

ActiveAction::ActiveAction(uint64_t actionId, uint32_t index, ConstData script, MIMEType contentType, Site* site,
                           uint64_t originId, ActionParameterTable* parameters,
                           const DownloadConfiguration& downloadConfiguration,
                           ActionShellParser::CommandType postActionKind, bool postForce, uint32_t postSeconds,
                           bool postParsed, const DownloadList& downloads)
    : m_site(site),
      m_originId(originId),
      m_scriptText(script),
      m_notationPath(site ? site->NotationDirectory().FullPathName() : ""),
      m_sitePath(site ? site->SiteDirectory().FullPathName() : ""),
      m_contentType(contentType),
      m_index(index),
      m_id(actionId),
      m_directory(m_sitePath.CString()),
      m_parameters(parameters ? parameters : new ActionParameterTable),
      m_downloadConfiguration(downloadConfiguration),
      m_postActionKind(postActionKind),
      m_postSeconds(postSeconds),
      m_postForce(postForce),
      m_postParsed(postParsed),
      m_downloads(downloads) {
    m_script = m_scriptText.AsConstData();
    {
        NotationReference notation(Item());
        StartTry(notation.Set()->ActionState(), Instant::Now());
    }
    MarkItemFailed();
    if (m_contentType == ActionScriptType()) {
        m_command = std::make_unique<ActionShellCommand>(m_id, m_index, m_site, m_originId, m_downloadConfiguration,
                                                         *m_parameters, m_downloads);
        m_command->SetSiteTempPath(&m_notationPath);
        m_command->SetSiteFolderPath(&m_sitePath);
    }
    OptionsManager::The().SetActiveActionId(m_id);
}

ActiveAction::ActiveAction(uint64_t actionId, uint32_t index, uint16_t line, uint8_t status)
    : m_line(line), m_state(EndedWithStatus), m_status(status), m_index(index), m_id(actionId), m_directory(""),
      m_aborted(true) {
    MarkItemFailed();
    const bool leader = AdviceList::TheAdviceList().IsMultiActionGroupLeader(m_index);
    NotationReference notation(Item());
    NotationActionState& block = notation.Set()->ActionState();
    if (leader) {
        m_line = block.currentLine;
        ActionStateBlock::StartRun(block, Instant::Now());
    } else {
        StartTry(block, Instant::Now());
    }
    block.currentLine = m_line;
    OptionsManager::The().SetActiveActionId(m_id);
}

ActiveAction::~ActiveAction() {
    if (m_thread) m_thread->Abandon();
    m_command.reset();
    m_parameters.reset();
    try {
        AdviceList& index = AdviceList::TheAdviceList();
        if (!m_itemGone && m_index < index.GetLength() && !index.IsMultiActionGroupLeader(m_index)) {
            NotationReference notation(Item());
            NotationActionState& block = notation.Set()->ActionState();
            if (m_state == EndedWithStatus) {
                block.flagWord |= ActionStateFlags::cStateSet;
                block.stateCode = m_status;
            } else {
                block.flagWord = static_cast<uint16_t>(block.flagWord & ~ActionStateFlags::cStateSet);
                block.stateCode = StoredCode(ActionStateCode::NoState);
            }
            block.stopLine = block.currentLine;
            block.lastStateChange = Instant::Now();
            block.distributionStart = Instant();
        }
    } catch (const std::exception&) {
        // A destructor cannot report: the notation keeps its last state and
        // the manager's next scan sees the item again.
    }
    try {
        if (!m_scriptFile.IsEmpty()) FileUtilities::ForceNonexistence(m_scriptFile);
    } catch (const std::exception&) {
        // Left behind: the data folder's "__" files are the agent's scratch,
        // and the next script gets a name of its own.
    }
}

MessageLocation& ActiveAction::Item() const { return AdviceList::TheAdviceList().Record(m_index); }

Site* ActiveAction::GetActionSite() const { return Item().GetSite(); }

void ActiveAction::MarkItemFailed() const {
    MessageLocation& item = Item();
    if (!item.Has(Notation::cFailed)) item.SetFailed(true);
    if (!item.Has(Notation::cFailedValid)) item.SetFailedValid(true);
    if (item.Has(Notation::cBecameApplicable)) item.SetBecameApplicable(false);
}

void ActiveAction::WriteLine() const {
    NotationReference notation(Item());
    notation.Set()->ActionState().currentLine = m_line;
}

void ActiveAction::AdjustActiveActionLine(uint16_t count) {
    if (count == 0) return;
    m_line = static_cast<uint16_t>(m_line + count);
    WriteLine();
}

bool ActiveAction::RemoveAdviceIndices(uint32_t first, uint32_t last) {
    if (m_index < first) return false;
    if (m_index < last) {
        m_itemGone = true;
        return true;
    }
    m_index -= last - first;
    if (m_command) m_command->SetAdviceIndex(m_index);
    return false;
}

void ActiveAction::DoWork(TimeInterval&) {
    switch (m_state) {
        case Ended:
        case EndedWithStatus:
            m_finished = true;
            return;
        case Waiting:
            AfterThread();
            return;
        case Running:
            Run();
            return;
    }
}

void ActiveAction::AfterThread() {
    if (!m_thread->Completed()) return;
    EMsg::DebugMessage("checkpoint 1");
    m_thread->Abandon();
    m_thread = nullptr;
    if (m_command && !m_command->CleanUp()) {
        // The command logged its failure.
        m_state = Ended;
        m_finished = true;
        return;
    }
    if (m_contentType == ActionScriptType()) {
        m_state = Running;
        return;
    }
    if (IsShellScript(m_contentType)) {
        // A script that never started did not run: the action failed.
        const bool started = !m_scriptRun || m_scriptRun->status.load() != cScriptNotStarted;
        m_scriptRun.reset();
        if (!started) {
            EndFailed();
            return;
        }
        m_line = static_cast<uint16_t>(m_lineCount + 1);
        WriteLine();
        m_state = Ended;
        m_finished = true;
        return;
    }
    Run();
}

void ActiveAction::Run() {
    if (IsShellScript(m_contentType)) {
        if (!StartShellScript()) return;
        m_line = 1;
        WriteLine();
        m_state = Waiting;
        return;
    }
    if (m_contentType == ActionScriptType()) {
        RunActionScript();
        return;
    }
    m_state = EndedWithStatus;
    m_status = StoredCode(ActionStateCode::BadlyFormed);
    m_aborted = true;
    MessageLocation& item = Item();
    if (!item.Has(Notation::cFailed)) item.SetFailed(true);
}

void ActiveAction::RunActionScript() {
    for (;;) {
        if (m_script.IsEmpty() && !m_pending) {
            EndCompleted();
            return;
        }
        if (!m_pending) {
            EMsg::DebugMessage("bumping active action line");
            AdjustActiveActionLine(1);
            if (!m_command->GetCommand(m_script)) {
                // Only white space was left: the script has ended. Anything
                // else the parser could not read as a line ends the action.
                if (m_script.IsEmpty()) continue;
                EndFailed();
                return;
            }
        }
        m_pending = false;
        if (m_command->GetCommandType() == ActionShellParser::Unsubscribe) m_directory.Reset();

        uint32_t lines = 0;
        bool downloadLine = false;
        try {
            if (m_command->ProcessBlockControl(m_script, lines, downloadLine)) {
                AdjustActiveActionLine(static_cast<uint16_t>(lines));
            } else {
                ActionShellCommand::ExecuteContext context{m_thread,     m_pending, m_postSeconds, m_postForce,
                                                           m_postParsed, m_script,  lines};
                const bool goOn = m_command->Execute(context);
                AdjustActiveActionLine(static_cast<uint16_t>(lines));
                if (!goOn) {
                    EndFailed();
                    return;
                }
                const ActionShellParser::CommandType type = m_command->GetCommandType();
                if (type == ActionShellParser::Restart || type == ActionShellParser::Shutdown) m_postActionKind = type;
            }
            if (downloadLine) m_command->SetDownloadOrdinal(m_command->GetDownloadOrdinal() + 1);
        } catch (const std::exception&) {
            EndFailed();
            return;
        }
        if (m_thread) {
            m_state = Waiting;
            return;
        }
        if (m_pending) return;
        if (ControlManager::The().GetStopRequest()) return;
    }
}

void ActiveAction::EndFailed() {
    m_aborted = true;
    m_finished = true;
    m_state = Ended;
}

void ActiveAction::EndCompleted() {
    ++m_line;
    EMsg::DebugMessage("bumping active action line");
    WriteLine();
    m_finished = true;
    m_state = Ended;
}

Stringy ActiveAction::WithLineFeeds(ConstData text) {
    std::string out;
    out.reserve(text.Length());
    for (uint32_t i = 0; i < text.Length(); ++i) {
        const char c = static_cast<char>(text[i]);
        if (c != '\r') {
            out += c;
            continue;
        }
        out += '\n';
        if (i + 1 < text.Length() && text[i + 1] == '\n') ++i;
    }
    return Stringy(out.data(), static_cast<uint32_t>(out.size()));
}

bool ActiveAction::StartShellScript() {
    // A start tried again after no thread could be made writes a new file.
    if (!m_scriptFile.IsEmpty()) FileUtilities::ForceNonexistence(m_scriptFile);
    TemporaryClientDataFileLocation(m_scriptFile, cScriptFileSuffix);

    m_scriptText = WithLineFeeds(m_scriptText.AsConstData());
    m_script = m_scriptText.AsConstData();
    uint32_t lineFeeds = 0;
    for (uint32_t i = 0; i < m_script.Length(); ++i)
        if (m_script[i] == '\n') ++lineFeeds;
    m_lineCount = static_cast<uint16_t>(lineFeeds + 1);

    {
        FileWritingPath file;
        ScopeExit close([&file] { file.CloseQuietly(); });
        file.OpenNewOrAsNew(m_scriptFile, AdviceFileTypes::Text());
        FileWriter writer(file, 0);
        writer << m_script;
        file.Close();
    }
    FileSystemCalls::The().ChMod(m_scriptFile.FullPathName(), cScriptFileMode);

    m_scriptRun = std::make_shared<ScriptRun>(m_scriptFile.FullPathName());
    auto* held = new std::shared_ptr<ScriptRun>(m_scriptRun);
    m_thread = PortableThread::CreatePortableThread(&ScriptThread, held);
    if (m_thread) return true;
    delete held;
    m_scriptRun.reset();
    return false;
}
