#include "actions/script/ActionShellParser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TableConditions.h"
#include "foundation/bytes/Ascii.h"

namespace {

using Parser = TableConditions<ActionShellParser>;

std::string Command(const ActionShellParser& parser) {
    std::string text = parser.GetKeyword() ? parser.GetKeyword() : "?";
    if (!parser.GetArgument().IsEmpty()) text += " " + MakeString(parser.GetArgument());
    return text;
}

// Runs a script as the running action does, recording the lines that run;
// a createfile line that runs takes its body as the command would.
struct Outcome {
    std::vector<std::string> ran;
    std::string error;  // class name of the syntax error, "" when none
    uint32_t errorLine = 0;
    uint32_t bodyLines = 0;
};

Outcome RunScript(Parser& parser, const std::string& script) {
    Outcome outcome;
    // A buffer of exactly the script's bytes, so that a read past its end
    // is caught (a std::string has a NUL behind its text).
    const std::vector<byte> bytes(script.begin(), script.end());
    ConstData cursor(bytes.data(), static_cast<uint32_t>(bytes.size()));
    try {
        while (parser.GetCommand(cursor)) {
            bool downloadLine = false;
            if (parser.ProcessBlockControl(cursor, outcome.bodyLines, downloadLine)) continue;
            outcome.ran.push_back(Command(parser));
            if (parser.GetCommandType() == ActionShellParser::CreateFileUntil) {
                parser.SkipCreateFile(cursor, outcome.bodyLines);
            }
        }
    } catch (const ActionSyntaxError& error) {
        outcome.error = error.what();
        outcome.errorLine = error.LineNumber();
    }
    return outcome;
}

struct MatchRow {
    const char* line;
    ActionShellParser::CommandType code;
    const char* argument;
};

TEST(ActionShellParser, LinesMatchTheFirstKeywordThatBeginsThem) {
    using P = ActionShellParser;
    const MatchRow rows[] = {
        {"download now as x.bin http://h/x", P::DownloadNowAs, "x.bin http://h/x"},
        {"DOWNLOAD Now AS x.bin http://h/x", P::DownloadNowAs, "x.bin http://h/x"},
        {"download now http://h/x", P::Download, "now http://h/x"},
        {"Download http://h/x", P::Download, "http://h/x"},
        {"download as x.bin http://h/x", P::DownloadAs, "x.bin http://h/x"},
        {"elseif {c}", P::ElseIf, "{c}"},
        {"else", P::Else, ""},
        {"ifx", P::If, "x"},
        {"endif", P::EndIf, ""},
        {"setting delete \"a\" on \"now\" for client", P::SettingDelete, "\"a\" on \"now\" for client"},
        {"setting \"a\"=\"b\" on \"now\" for client", P::Setting, "\"a\"=\"b\" on \"now\" for client"},
        {"settingdelete", P::Setting, "delete"},
        {"// anything at all: restart", P::Comment, "anything at all: restart"},
        {"//", P::Comment, ""},
        {"//bogus", P::Comment, "bogus"},
        {"regset64 k", P::RegSet64, "k"},
        {"regset k", P::RegSet, "k"},
        {"runhidden x", P::RunHidden, "x"},
        {"rundetached x", P::RunDetached, "x"},
        {"run x", P::Run, "x"},
        {"deletefoo", P::Delete, "foo"},
        // Exactly one space after the keyword goes; tabs and further spaces stay.
        {"run   x", P::Run, "  x"},
        {"run\tx", P::Run, "\tx"},
        // The line ends at its first CR or LF.
        {"run x\r\nwait y", P::Run, "x"},
        {"run x\nwait y", P::Run, "x"},
        {"run x\rwait y", P::Run, "x"},
        {"  \t\r\n run x", P::Run, "x"},
        {"createfile until END\nbody", P::CreateFileUntil, "END"},
        {"notify client", P::NotifyClient, ""},
    };
    for (const MatchRow& row : rows) {
        SCOPED_TRACE(row.line);
        ActionShellParser parser;
        ConstData script(row.line);
        ASSERT_TRUE(parser.GetCommand(script));
        EXPECT_EQ(parser.GetCommandType(), row.code);
        EXPECT_EQ(MakeString(parser.GetArgument()), row.argument);
        EXPECT_EQ(parser.GetLineNumber(), 1u);
    }
}

TEST(ActionShellParser, BytesThatOnlyResembleAKeywordDoNotMatch) {
    // Folding is ASCII only: neither a high byte that is a letter plus 128,
    // nor a control or punctuation byte one bit away from a keyword's byte,
    // is taken for it; lines of every length up to and past eight bytes.
    // NoCommand stands for UnknownCommand.
    using P = ActionShellParser;
    const MatchRow rows[] = {
        {"\xc4" "ELETE x", P::NoCommand, ""},
        {"DEL\xc5TE", P::NoCommand, ""},
        {"\x0f/ x", P::NoCommand, ""},
        {"\x0f/", P::NoCommand, ""},
        {"@ction unlock", P::NoCommand, ""},
        {"ru\x0e", P::NoCommand, ""},
        {"r", P::NoCommand, ""},
        {"notify clien", P::NoCommand, ""},
        {"site gather schedule secondz", P::NoCommand, ""},
        {"action lock untiL\x0e", P::ActionLockUntil, "\x0e"},
        {"download\xa0" "as x", P::Download, "\xa0" "as x"},
        {"ACTION LAUNCH PREFERENCE LOW-PRIORITY", P::ActionLaunchPreferenceLowPriority, ""},
        {"action launch preference low-priorit", P::NoCommand, ""},
    };
    for (const MatchRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.line)));
        ActionShellParser parser;
        ConstData script(row.line);
        if (row.code == P::NoCommand) {
            EXPECT_THROW(parser.GetCommand(script), UnknownCommand);
            continue;
        }
        ASSERT_TRUE(parser.GetCommand(script));
        EXPECT_EQ(parser.GetCommandType(), row.code);
        EXPECT_EQ(MakeString(parser.GetArgument()), row.argument);
    }
}

TEST(ActionShellParser, EveryRowOfTheTableIsReachable) {
    ASSERT_EQ(ActionShellParser::commandTable.size(), 72u);
    for (const ActionShellParser::CommandRow& row : ActionShellParser::commandTable) {
        SCOPED_TRACE(row.keyword);
        EXPECT_EQ(row.recognised, 1u);
        std::string upper = row.keyword;
        for (char& c : upper) c = static_cast<char>(Ascii::ToUpperCase(static_cast<byte>(c)));
        for (const std::string& keyword : {std::string(row.keyword), upper}) {
            ActionShellParser parser;
            const std::string line = keyword + " tail";
            ConstData script(line);
            ASSERT_TRUE(parser.GetCommand(script));
            EXPECT_EQ(parser.GetCommandType(), row.code);
            EXPECT_STREQ(parser.GetKeyword(), row.keyword);
            EXPECT_STREQ(parser.GetCommandName(), row.keyword);
            EXPECT_EQ(MakeString(parser.GetArgument()), "tail");
            EXPECT_EQ(parser.GetRequiredVersion(), row.minimumVersion);
        }
    }
    // A few rows by their stored codes and versions.
    const std::map<std::string, std::pair<uint32_t, WinVersion>> expected = {
        {"delete", {1, WinVersion(0, 0, 0, 0)}},        {"//", {29, WinVersion(0, 0, 0, 0)}},
        {"download now as", {53, WinVersion(6, 0, 0, 0)}}, {"subscribe", {72, WinVersion(0, 0, 0, 0)}},
        {"createfile until", {59, WinVersion(6, 0, 0, 0)}}, {"notify client", {71, WinVersion(6, 0, 14, 0)}},
    };
    for (const ActionShellParser::CommandRow& row : ActionShellParser::commandTable) {
        const auto found = expected.find(row.keyword);
        if (found == expected.end()) continue;
        EXPECT_EQ(row.code, found->second.first) << row.keyword;
        EXPECT_EQ(row.minimumVersion.AsString(), found->second.second.AsString()) << row.keyword;
    }
    ActionShellParser fresh;
    EXPECT_STREQ(fresh.GetCommandName(), "unknown");
}

TEST(ActionShellParser, BlankLinesAreSkippedAndNotCounted) {
    const std::string script = "\r\n\r\n  \t\nrun a\r\n\r\n\n wait b\n   \n\t\r\n";
    ActionShellParser parser;
    ConstData cursor(script);
    ASSERT_TRUE(parser.GetCommand(cursor));
    EXPECT_EQ(Command(parser), "run a");
    EXPECT_EQ(parser.GetLineNumber(), 1u);
    ASSERT_TRUE(parser.GetCommand(cursor));
    EXPECT_EQ(Command(parser), "wait b");
    EXPECT_EQ(parser.GetLineNumber(), 2u);
    EXPECT_FALSE(parser.GetCommand(cursor));
    EXPECT_EQ(parser.GetCommandType(), ActionShellParser::NoCommand);
    EXPECT_EQ(parser.GetLineNumber(), 2u);

    ActionShellParser blank;
    ConstData onlyBlank(" \r\n\t\n");
    EXPECT_FALSE(blank.GetCommand(onlyBlank));
    EXPECT_EQ(blank.GetLineNumber(), 0u);
}

TEST(ActionShellParser, UnknownLineRaisesWithItsNumberAndText) {
    // Whatever the line ending, the text stops at the line's own end and the
    // next line is read next.
    for (const char* ending : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(ending));
        const std::string e = ending;
        const std::string script = "run a" + e + e + "bogus text here" + e + "wait b" + e + "restart";
        ActionShellParser parser;
        ConstData cursor(script);
        ASSERT_TRUE(parser.GetCommand(cursor));
        try {
            parser.GetCommand(cursor);
            FAIL() << "no UnknownCommand";
        } catch (const UnknownCommand& error) {
            EXPECT_EQ(error.LineNumber(), 2u);
        }
        EXPECT_EQ(MakeString(parser.GetArgument()), "bogus text here");
        EXPECT_EQ(parser.GetCommandType(), ActionShellParser::NoCommand);
        EXPECT_STREQ(parser.GetCommandName(), "unknown");
        ASSERT_TRUE(parser.GetCommand(cursor));
        EXPECT_EQ(Command(parser), "wait b");
        EXPECT_EQ(parser.GetLineNumber(), 3u);
    }
}

TEST(ActionShellParser, RequiredVersionIsTheHighestMinimum) {
    ActionShellParser parser;
    ConstData script("run a\nif {x}\nnotify client\nrun b\nendif\n");
    std::vector<std::string> versions;
    while (parser.GetCommand(script)) versions.push_back(parser.GetRequiredVersion().AsString().CString());
    EXPECT_EQ(versions, (std::vector<std::string>{"0.0.0.0", "6.0.0.0", "6.0.14.0", "6.0.14.0", "6.0.14.0"}));
}

struct BlockErrorRow {
    const char* script;
    const char* error;
    uint32_t line;
};

TEST(ActionShellParser, MisplacedBlockLinesRaiseWithTheirLineNumber) {
    const BlockErrorRow rows[] = {
        {"run a\nelseif {c}", "ElseifWithoutIf", 2},
        {"else", "ElseWithoutIf", 1},
        {"run a\n\n\n  endif", "EndifWithoutIf", 2},
        {"if {c}\nendif\nendif", "EndifWithoutIf", 3},
        {"if {c}\nrun a\nelse\nrun b\nelse", "ElseAfterElse", 5},
        {"if {c}\nelse\nelseif {c}", "ElseifAfterElse", 3},
        // A script may end with its blocks still open.
        {"if {c}\nif {c}\nrun a", "", 0},
    };
    for (const BlockErrorRow& row : rows) {
        SCOPED_TRACE(row.script);
        Parser parser;
        parser.answers = {{"{c}", true}};
        const Outcome outcome = RunScript(parser, row.script);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(outcome.errorLine, row.line);
    }
}

struct BranchRow {
    const char* script;
    std::map<std::string, bool> answers;
    std::vector<std::string> ran;
    std::vector<std::string> evaluated;
};

TEST(ActionShellParser, OnlyTheFirstTrueBranchRuns) {
    const BranchRow rows[] = {
        {"if {a}\nrun 1\nelseif {b}\nrun 2\nelse\nrun 3\nendif\nrun after",
         {{"{a}", false}, {"{b}", true}},
         {"run 2", "run after"},
         {"{a}", "{b}"}},
        {"if {a}\nrun 1\nelseif {b}\nrun 2\nendif",
         {{"{a}", true}, {"{b}", true}},
         {"run 1"},
         {"{a}"}},
        {"if {a}\nrun 1\nelseif {b}\nrun 2\nelse\nrun 3\nendif",
         {{"{a}", false}, {"{b}", false}},
         {"run 3"},
         {"{a}", "{b}"}},
        // Nothing inside a branch that does not run is evaluated or runs,
        // whatever its conditions would say.
        {"if {a}\n if {b}\n  run 1\n elseif {c}\n  run 2\n else\n  run 3\n endif\n run 4\nendif\nrun after",
         {{"{a}", false}},
         {"run after"},
         {"{a}"}},
        {"if {a}\n run 0\n if {b}\n  run 1\n else\n  run 2\n endif\nelse\n run 3\nendif",
         {{"{a}", true}, {"{b}", false}},
         {"run 0", "run 2"},
         {"{a}", "{b}"}},
        {"if {a}\nelse\n if {b}\n  run 1\n endif\nendif",
         {{"{a}", true}},
         {},
         {"{a}"}},
    };
    for (const BranchRow& row : rows) {
        SCOPED_TRACE(row.script);
        Parser parser;
        parser.answers = row.answers;
        const Outcome outcome = RunScript(parser, row.script);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.ran, row.ran);
        EXPECT_EQ(parser.evaluated, row.evaluated);
    }
}

TEST(ActionShellParser, SkippedCreateFileBodyIsNotReadAsCommands) {
    const std::string script =
        "if {a}\ncreatefile until END\nrestart\nbogus words\n  END\nendif\nrun after\n";
    for (const bool runs : {false, true}) {
        SCOPED_TRACE(runs);
        Parser parser;
        parser.answers = {{"{a}", runs}};
        const Outcome outcome = RunScript(parser, script);
        EXPECT_EQ(outcome.error, "");
        const std::vector<std::string> ran =
            runs ? std::vector<std::string>{"createfile until END", "run after"} : std::vector<std::string>{"run after"};
        EXPECT_EQ(outcome.ran, ran);
        EXPECT_EQ(outcome.bodyLines, 3u);
        // Commands and body lines are counted alike.
        EXPECT_EQ(parser.GetLineNumber(), 7u);
    }
}

struct BodyRow {
    const char* script;
    std::vector<std::string> lines;  // BuildCommandLineList
    uint32_t count;                  // GetNumberOfActionLines
};

TEST(ActionShellParser, CreateFileBodyEndsAtTheFirstLineHoldingTheDelimiter) {
    const BodyRow rows[] = {
        // The delimiter is a plain string: a longer word holding it ends the body.
        {"createfile until END\nline one\nxxENDING yy\nrun after",
         {"createfile until END", "line one", "xxENDING yy", "run after"},
         4},
        // Body lines keep their white space; CR LF and LF CR are one line end.
        {"run a\r\ncreatefile until END\r\n  x\n\r y\rEND tail\r\nwait b",
         {"run a", "createfile until END", "  x", " y", "END tail", "wait b"},
         6},
        // A quoted delimiter is searched for with its quotes.
        {"createfile until \"E F\" more\nE F\nsay \"E F\" now\n\nrestart",
         {"createfile until \"E F\" more", "E F", "say \"E F\" now", "restart"},
         4},
        // The delimiter on the createfile line itself does not end the body.
        {"createfile until END\nEND\nrun x", {"createfile until END", "END", "run x"}, 3},
    };
    for (const BodyRow& row : rows) {
        SCOPED_TRACE(row.script);
        std::vector<std::string> lines;
        ActionShellParser::BuildCommandLineList(ConstData(row.script), lines);
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(ActionShellParser::GetNumberOfActionLines(ConstData(row.script)), row.count);
    }
}

TEST(ActionShellParser, CreateFileWithoutItsDelimiterRaises) {
    using namespace std::string_literals;
    const struct {
        std::string script;
        const char* error;
        uint32_t line;
    } rows[] = {
        {"run a\ncreatefile until\nx", "MissingCreateFileDelimiter", 2},
        {"createfile until   \nx", "MissingCreateFileDelimiter", 1},
        {"createfile until ZZ\nabc\nrun x", "MissingCreateFileDelimiter", 1},
        {"createfile until ZZ", "MissingCreateFileDelimiter", 1},
        // Past a NUL nothing is read: a delimiter behind one is never reached.
        {"createfile until ZZ\nabc\0ZZ\n"s, "MissingCreateFileEndDelimiter", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        Parser parser;
        const Outcome outcome = RunScript(parser, row.script);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(outcome.errorLine, row.line);
    }
}

TEST(ActionShellParser, NulEndsTheScript) {
    const std::string script("run a\nwait b\0restart\n", 20);
    ActionShellParser parser;
    ConstData cursor(script);
    ASSERT_TRUE(parser.GetCommand(cursor));
    ASSERT_TRUE(parser.GetCommand(cursor));
    EXPECT_EQ(Command(parser), "wait b");
    EXPECT_FALSE(parser.GetCommand(cursor));
}

struct DownloadLineRow {
    const char* line;
    bool downloadLine;
};

TEST(ActionShellParser, DownloadLinesAreMarkedInEveryBranch) {
    const DownloadLineRow rows[] = {
        {"download http://h/a", true},
        {"download now http://h/a", false},
        {"download save now http://h/a", false},
        {"download open save http://h/a", true},
        {"download \"now\" http://h/a", false},
        {"download NOW http://h/a", true},
        {"download http://h/now", true},
        {"download", true},
        {"download as a.bin http://h/a", true},
        {"download now as a.bin http://h/a", false},
        {"prefetch a sha1:1 size:2 http://h/a", true},
        {"run download", false},
    };
    for (const DownloadLineRow& row : rows) {
        for (const bool runs : {true, false}) {
            SCOPED_TRACE(std::string(row.line) + (runs ? " (runs)" : " (skipped)"));
            Parser parser;
            parser.answers = {{"{c}", runs}};
            const std::string script = std::string("if {c}\n") + row.line + "\nendif";
            ConstData cursor(script);
            uint32_t lineCount = 0;
            bool downloadLine = true;
            ASSERT_TRUE(parser.GetCommand(cursor));
            EXPECT_TRUE(parser.ProcessBlockControl(cursor, lineCount, downloadLine));
            EXPECT_FALSE(downloadLine);
            ASSERT_TRUE(parser.GetCommand(cursor));
            EXPECT_EQ(parser.ProcessBlockControl(cursor, lineCount, downloadLine), !runs);
            EXPECT_EQ(downloadLine, row.downloadLine);
        }
    }
}

}  // namespace
