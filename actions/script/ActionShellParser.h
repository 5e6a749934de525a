// ActionShellParser: cuts an action script into commands. It tells which
// command each line holds, what its argument is and whether the line is to
// run (if / elseif / else / endif blocks, createfile bodies); it never runs a
// command itself. A parser object serves one pass over one script and is
// used by one thread; its only hook is EvaluateCondition, which the running
// action and the download pre-pass override.
//
// The script is a cursor over text the caller owns (a ConstData advanced in
// place): taking a line off the front moves the cursor and copies nothing,
// so a pass is linear in the script's length. The argument of the last
// command is a view into that text and stays valid as long as the text.
// The text of a script ends at its first NUL byte, as it did when scripts
// were C texts: nothing after a NUL is read.
//
// Calling order: while GetCommand gives a command, call ProcessBlockControl,
// and run the command only when it answers false. A command that consumes
// further lines (createfile until) takes them from the same cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/script/ActionCommandCatalogue.h"
#include "actions/script/ActionSyntaxError.h"
#include "actions/script/ArgParser.h"
#include "evaluation/loading/WinVersion.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"

class ActionShellParser {
public:
    // The code of a command (ActionCommandCatalogue.h); 0 before any line
    // was read and after a line no keyword begins.
    using CommandType = ActionCommand::Code;
    using enum ActionCommand::Code;

    // One row of the command table: the keyword (lower case, words joined by
    // single spaces), its code, whether it takes part in matching (every row
    // does) and the lowest agent version that understands it.
    struct CommandRow {
        const char* keyword;
        CommandType code;
        uint8_t recognised;
        WinVersion minimumVersion;
    };

    static constexpr uint32_t NumCommands = ActionCommand::cCount;
    // The catalogue's rows in their matching order. Made when the program
    // starts; read-only afterwards, any thread.
    static const std::array<CommandRow, NumCommands> commandTable;

    // One open if block.
    struct BlockState {
        uint8_t executing;    // the lines of the current branch run
        uint8_t branchTaken;  // a branch of this block has run already
        uint8_t elseSeen;     // the block's else has been read
    };

    ActionShellParser() = default;
    virtual ~ActionShellParser() = default;
    ActionShellParser(const ActionShellParser&) = delete;
    ActionShellParser& operator=(const ActionShellParser&) = delete;

    // Reads the first command of the script and takes its line off the
    // front. Leading white space (space, tab, CR, LF) goes first, so blank
    // lines are skipped and not counted; false, with the command type 0, when
    // nothing else is left. Otherwise counts the line, sets the command type,
    // keyword and argument, raises the required version and returns true.
    // The first keyword of the table that begins the line (ASCII case
    // folded) wins; nothing has to follow it ("ifx" is if with argument "x").
    // The line ends at its first CR or LF; one space after the keyword is
    // not part of the argument. Throws UnknownCommand when no keyword
    // begins the line, after taking the line off and leaving its text (up
    // to the first CR or LF) as the argument.
    bool GetCommand(ConstData& script);

    // The keyword of the last command read; "unknown" when there is none.
    const char* GetCommandName() const;
    // The keyword of the row with the code; null when no row has it (0 and
    // codes above 72).
    static const char* KeywordOf(CommandType code);

    // Takes one raw line off the front of cursor (a createfile body line):
    // the text up to the first CR, LF or NUL; CR LF and LF CR count as one
    // line end; a NUL ends the text, so the cursor is then left empty. Counts
    // the line. False when the cursor is empty.
    bool GetLine(ConstData& cursor, ConstData& line);

    // Block control for the command GetCommand just read: true when the line
    // is dealt with here and must not run (an if, elseif, else or endif
    // line, or any line of a branch that does not run), false when the
    // caller is to run it. downloadLine tells whether the line names a file
    // the action downloads before it runs (download without the option
    // "now", download as, prefetch), whether or not its branch runs. A
    // createfile line that does not run has its body taken off the script
    // here, its lines added to lineCount. Conditions are evaluated only
    // where the enclosing branch runs. Throws ElseifWithoutIf,
    // ElseWithoutIf, EndifWithoutIf, ElseifAfterElse, ElseAfterElse, the
    // errors of SkipCreateFile and what EvaluateCondition throws.
    bool ProcessBlockControl(ConstData& script, uint32_t& lineCount, bool& downloadLine);

    // Takes the body of the createfile command just read off the script:
    // every line up to and including the one where the delimiter (the
    // argument's first token, quotes kept) first occurs as a plain string,
    // anywhere in a line; each line is added to lineCount. Throws
    // MissingCreateFileDelimiter when there is no delimiter or it does not
    // occur, MissingCreateFileEndDelimiter when it occurs only past a NUL.
    void SkipCreateFile(ConstData& script, uint32_t& lineCount);

    // The condition of an if or elseif; the base answers true.
    virtual bool EvaluateCondition(ConstData condition);

    // The number of lines of a whole script: its commands plus the lines of
    // every createfile body; no block control. Throws the syntax errors of
    // GetCommand and SkipCreateFile.
    static uint32_t GetNumberOfActionLines(ConstData script);
    // Appends one text per command: the keyword, and a space and the
    // argument when the argument is not empty; after a createfile line every
    // body line as it stands, the delimiter's line included. No block
    // control. Throws the syntax errors of GetCommand and SkipCreateFile.
    static void BuildCommandLineList(ConstData script, std::vector<std::string>& lines);

    CommandType GetCommandType() const { return m_commandType; }
    // Null before the first command and after an unknown one.
    const char* GetKeyword() const { return m_keyword; }
    ConstData GetArgument() const { return m_argument; }
    uint32_t GetLineNumber() const { return m_lineNumber; }
    // The highest minimum version among the commands read so far.
    const WinVersion& GetRequiredVersion() const { return m_requiredVersion; }
    // Whether the lines of the innermost open branch run (true with no block open).
    bool BranchRuns() const { return m_branchRuns; }
    uint32_t GetOpenBlockCount() const { return m_blocks.GetLength(); }

    // The download lines passed so far, kept by the running action.
    uint32_t GetDownloadOrdinal() const { return m_downloadOrdinal; }
    void SetDownloadOrdinal(uint32_t ordinal) { m_downloadOrdinal = ordinal; }

    // Starts the token cursor on a fresh copy of the argument (kept inside
    // the parser until the next call) and returns its first token, or null.
    const char* FirstArgumentToken(bool keepQuotes);
    // The next token of that copy, or null.
    const char* NextArgumentToken(bool keepQuotes) { return m_argParser.GetNextArg(keepQuotes); }

protected:
    uint32_t m_downloadOrdinal = 0;
    uint32_t m_lineNumber = 0;
    ArgParser m_argParser;
    const char* m_keyword = nullptr;
    WinVersion m_requiredVersion;

private:
    // Takes the createfile body off the script; with lines, appends each
    // body line to it as well.
    void SkipBody(ConstData& script, uint32_t& lineCount, std::vector<std::string>* lines);
    // A download line whose leading option words include "now".
    bool DownloadsNow();
    void PushBlock(bool executing, bool branchTaken, bool elseSeen);
    BlockState PopBlock();

    ExtensibleArray<BlockState, 1> m_blocks;
    // Whether the innermost block executes (true with none open), kept
    // beside the stack because every line asks.
    bool m_branchRuns = true;
    CommandType m_commandType = NoCommand;
    ConstData m_argument;
    // The writable copy of the argument that the token cursor works in; its
    // room is kept from line to line.
    std::string m_argumentCopy;
};
