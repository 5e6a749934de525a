// ActiveAction: the one action the agent is running. The action manager
// owns it, calls DoWork once per cycle until Finished() and then deletes
// it. An action script (application/x-Kestle-Windows-Shell) runs line by
// line through an owned ActionShellCommand; a shell script
// (application/octet-stream, application/x-Sh) is written to a temporary
// file "__ziv<n>" in the data folder (mode 0700, LF line ends) and run as a
// child process (ChildLauncher) from a thread of its own, whose end DoWork
// polls. The action keeps the line it reached in its item's notation
// (NotationActionState::currentLine) and writes the outcome there when it
// is destroyed.
//
// Main thread only (the notations, the content index, the settings and the
// working directory are the main thread's). The shell-script thread shares
// only its own run record with the action, through atomics; a thread still
// running when the action goes is let go, and finishes on its own.
//
// The action's item is the content index record at its index; it must stay
// in the index while the action lives (the manager stops the action when
// RemoveAdviceIndices says the item went). Reading or writing the notation
// can throw MessageFileError (constructors, DoWork, AdjustActiveActionLine);
// the destructor swallows it.
#pragma once

#include <cstdint>
#include <memory>

#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/script/ActionShellParser.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "formats/mime/MIMEType.h"
#include "runtime/files/SetDirectory.h"

class ActionParameterTable;
class ActionShellCommand;
class MessageLocation;
class PortableThread;
class Site;

class ActiveAction {
public:
    // Where a step stands.
    enum State : uint32_t {
        // A thread runs (a shell script, or a command such as wait or a download).
        Waiting = 0,
        // Lines are run, or a shell script is to be started.
        Running = 1,
        // Ended; Aborted() tells whether it failed.
        Ended = 2,
        // Ended with Status() as the item's action state code.
        EndedWithStatus = 3,
    };

    // The three script types the agent knows.
    static MIMEType ActionScriptType();
    static MIMEType OctetStreamType();
    static MIMEType ShType();

    // An action about to run: changes the working directory to the site's
    // folder, begins a new try on the item's notation (line 0, the try start
    // now), marks the item failed until the manager decides otherwise, makes
    // the command object of an action script and records the id as the last
    // active action. The parameter table's ownership passes; the download
    // configuration and list are copied.
    ActiveAction(uint64_t actionId, uint32_t index, ConstData script, MIMEType contentType, Site* site,
                 uint64_t originId, ActionParameterTable* parameters,
                 const DownloadConfiguration& downloadConfiguration, ActionShellParser::CommandType postActionKind,
                 bool postForce, uint32_t postSeconds, bool postParsed, const DownloadList& downloads);
    // An action that is over before it ran, with status (213, 215, 226) at
    // line: the item is marked as above; a multi-action group leader keeps
    // its sub-action number as the line and begins a group run instead of a
    // try. Aborted, in state EndedWithStatus.
    ActiveAction(uint64_t actionId, uint32_t index, uint16_t line, uint8_t status);
    // Lets a running thread go, writes the outcome into the notation (not
    // for a group leader: the manager records those), deletes the shell
    // script's file and puts the working directory back. Never throws.
    ~ActiveAction();
    ActiveAction(const ActiveAction&) = delete;
    ActiveAction& operator=(const ActiveAction&) = delete;

    // One step. The budget is not consulted: a step ends when a command must
    // wait, when the script ends or fails, or on a stop request. Throws what
    // reading the next action-script line throws (the syntax errors of
    // GetCommand) and the file errors of writing a shell script's file; a
    // failing command, block control error or Execute exception ends the
    // action as failed instead.
    void DoWork(TimeInterval& budget);

    // Adds count to the line reached and writes it into the notation; a
    // count of 0 changes nothing.
    void AdjustActiveActionLine(uint16_t count);
    // The index records [first, last) left the content index: true when the
    // action's own item was among them (the manager then stops the action);
    // otherwise false, the action's index moved down past them when it was
    // behind them. Once the item went, the destructor writes no outcome:
    // the record at the old index is another item's.
    bool RemoveAdviceIndices(uint32_t first, uint32_t last);

    uint64_t GetOriginKestleId() const { return m_originId; }
    // The site of the action's item.
    Site* GetActionSite() const;

    bool Finished() const { return m_finished; }
    bool Aborted() const { return m_aborted; }
    State GetState() const { return m_state; }
    uint8_t Status() const { return m_status; }
    uint16_t Line() const { return m_line; }
    uint16_t LineCount() const { return m_lineCount; }
    uint64_t ActionId() const { return m_id; }
    uint32_t Index() const { return m_index; }
    // The restart (31) or shutdown (32) to follow the action, 0 for none,
    // with its countdown and force flag.
    ActionShellParser::CommandType PostActionKind() const { return m_postActionKind; }
    uint32_t PostSeconds() const { return m_postSeconds; }
    bool PostForce() const { return m_postForce; }
    // The action's "post-action-shutdown" header was read: its countdown
    // was given.
    bool PostParsed() const { return m_postParsed; }
    // The site the action runs for (its folder the working directory, its
    // download folder the one the action's files were moved into).
    Site* GetSite() const { return m_site; }
    // The action's parameters; null for an action over before it ran.
    const ActionParameterTable* Parameters() const { return m_parameters.get(); }
    // The action's download list.
    const DownloadList& Downloads() const { return m_downloads; }
    // The shell script's file; empty for other scripts and before the start.
    const FileLocation& ScriptFile() const { return m_scriptFile; }

    // What the shell-script thread shares with the action (defined inside).
    struct ScriptRun;

private:
    MessageLocation& Item() const;
    // The item is marked failed, not yet valid, not newly applicable.
    void MarkItemFailed() const;
    void WriteLine() const;
    // DoWork by state.
    void AfterThread();
    void Run();
    void RunActionScript();
    // Ends the action: failed (the line loop's end) or completed.
    void EndFailed();
    void EndCompleted();
    // Writes the shell script's file and starts its thread; false when no
    // thread could be made (tried again on the next step).
    bool StartShellScript();
    // The text with every CR LF and every other CR made LF.
    static Stringy WithLineFeeds(ConstData text);

    Site* m_site = nullptr;
    uint64_t m_originId = 0;
    // The script's text, and the part of it not yet run.
    Stringy m_scriptText;
    ConstData m_script;
    bool m_finished = false;
    Stringy m_notationPath;
    Stringy m_sitePath;
    uint16_t m_line = 0;
    uint16_t m_lineCount = 0;
    MIMEType m_contentType;
    PortableThread* m_thread = nullptr;
    bool m_pending = false;
    State m_state = Running;
    uint8_t m_status = 0;
    std::unique_ptr<ActionShellCommand> m_command;
    uint32_t m_index = 0;
    uint64_t m_id = 0;
    SetDirectory m_directory;
    std::unique_ptr<ActionParameterTable> m_parameters;
    FileLocation m_scriptFile;
    DownloadConfiguration m_downloadConfiguration;
    ActionShellParser::CommandType m_postActionKind = ActionShellParser::NoCommand;
    uint32_t m_postSeconds = 0;
    bool m_postForce = false;
    bool m_postParsed = false;
    bool m_aborted = false;
    DownloadList m_downloads;
    // RemoveAdviceIndices said the item left the content index.
    bool m_itemGone = false;
    // The shell script's run, shared with its thread.
    std::shared_ptr<ScriptRun> m_scriptRun;
};
