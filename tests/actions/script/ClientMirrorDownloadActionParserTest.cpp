#include "actions/script/ClientMirrorDownloadActionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableConditions.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "support/EngineTestContext.h"

namespace {

using PrePass = TableConditions<ClientMirrorDownloadActionParser>;

// Each line ends with "\n"; Lines() gives the script with another ending.
const char* const cFixtureScript =
    "// fetch the installer, or the patch, or the tool\n"
    "parameter \"mode\"=\"full\"\n"
    "if {mode is full}\n"
    "  download http://host/dir/installer.bin\n"
    "  continue if {size of file \"installer.bin\" of folder \"__Download\" = 1024}\n"
    "  continue if {(size of file \"installer.bin\" = 99) and (SHA1 of file \"installer.bin\" is \"aa11\")}\n"
    "elseif {other}\n"
    "  download as patch.bin http://host/patch?id=1\n"
    "  continue if {(sha1 of file \"patch.bin\" equals \"bb22\")}\n"
    "else\n"
    "  prefetch tool.bin sha1:cc33 size:77 http://host/tool.bin\n"
    "endif\n"
    "download now http://host/now.bin\n"
    "continue if {size of file \"now.bin\" = 5}\n"
    "download save now http://host/now2.bin\n"
    "download now as now3.bin http://host/now3.bin\n"
    "createfile until END\n"
    "download http://host/inside-a-body\n"
    "END\n"
    "if {never}\n"
    "  parameter \"hidden\"=\"x\"\n"
    "  createfile until @@\n"
    "  download http://host/inside-a-skipped-body\n"
    "  @@\n"
    "  download \"http://host/skipped one\"\n"
    "endif\n"
    "download as Last_File-1.txt http://host/last\n"
    "run \"{pathname of file \"installer.bin\"}\"\n";

std::string WithLineEnding(const std::string& script, const std::string& ending) {
    std::string out;
    for (char c : script) {
        if (c == '\n') {
            out += ending;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Describe(const DownloadFileInfo& file) {
    return std::string(file.m_url) + "|" + file.m_name.CString() + "|" + file.m_hashType.CString() + ":" +
           file.m_hash.CString() + "|" + file.m_size.CString() + "|" + (file.m_required ? "required" : "optional");
}

std::vector<std::string> Describe(const DownloadList& list) {
    std::vector<std::string> files;
    for (uint32_t i = 0; i < list.GetCount(); ++i) files.push_back(Describe(list.GetDownloadFileInfo(i)));
    return files;
}

TEST(ClientMirrorDownloadActionParser, FixtureScriptGivesItsDownloadList) {
    const std::vector<std::string> expected = {
        // In a branch that does not run: listed, not required; the first size stays.
        "http://host/dir/installer.bin||sha1:aa11|1024|optional",
        "http://host/patch?id=1|patch.bin|sha1:bb22||required",
        "http://host/tool.bin|tool.bin|sha1:cc33|77|optional",
        "http://host/skipped one||sha1:||optional",
        "http://host/last|Last_File-1.txt|sha1:||required",
    };
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(ending));
        const std::string script = WithLineEnding(cFixtureScript, ending);
        ActionParameterTable parameters;
        PrePass parser(parameters);
        parser.answers = {{"{mode is full}", false}, {"{other}", true}, {"{never}", false}};
        DownloadList list;
        list.Add(ConstData("1, sha1:x, http://old/stale"));
        WinVersion required(1, 2, 3, 4);
        // Exactly the script's bytes, so that a read past them is caught.
        const std::vector<byte> bytes(script.begin(), script.end());
        EXPECT_TRUE(parser.BuildMirrorDownloadList(ConstData(bytes.data(), static_cast<uint32_t>(bytes.size())), list,
                                                   required));
        EXPECT_EQ(Describe(list), expected);
        EXPECT_TRUE(list.GetScanFlag());
        EXPECT_EQ(required, WinVersion(6, 0, 0, 0));
        EXPECT_EQ(parser.evaluated, (std::vector<std::string>{"{mode is full}", "{other}", "{never}"}));
        ASSERT_EQ(parameters.GetCount(), 1u);
        EXPECT_EQ(MakeString(parameters.GetEntry(0).AsConstData()), "mode=full");
    }
}

TEST(ClientMirrorDownloadActionParser, ScriptWithoutDownloadsGivesAnEmptyList) {
    ActionParameterTable parameters;
    PrePass parser(parameters);
    DownloadList list;
    WinVersion required(9, 9, 9, 9);
    EXPECT_FALSE(parser.BuildMirrorDownloadList(ConstData("run a\ndownload now http://h/x\n"), list, required));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(required, WinVersion(0, 0, 0, 0));
}

struct FailureRow {
    const char* script;
    const char* error;
    uint32_t line;
};

TEST(ClientMirrorDownloadActionParser, BadDownloadLinesRaise) {
    const std::string name32(32, 'n');
    const std::string name33(33, 'n');
    const std::string longName = "download as " + name33 + " http://h/x";
    const std::string okName = "run a\ndownload as " + name32 + " http://h/x";
    const FailureRow rows[] = {
        {"run a\nprefetch a.bin sha1:1 size:2", "PrefetchCommandSyntaxError", 2},
        {"prefetch a.bin \"\" size:2 http://h/a", "PrefetchCommandSyntaxError", 1},
        {"prefetch", "PrefetchCommandSyntaxError", 1},
        {longName.c_str(), "DownloadNameError", 1},
        {"download as .hidden http://h/x", "DownloadNameError", 1},
        {"download as a/b http://h/x", "DownloadNameError", 1},
        {"prefetch a*b sha1:1 size:2 http://h/a", "DownloadNameError", 1},
        // The name of a download line is checked when its entry is added,
        // with the line number reached by then.
        {"download as bad! http://h/x\nrun a", "DownloadNameError", 2},
        {okName.c_str(), "", 0},
        {"run a\nbogus", "UnknownCommand", 2},
        {"run a\nendif", "EndifWithoutIf", 2},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.script);
        ActionParameterTable parameters;
        PrePass parser(parameters);
        DownloadList list;
        WinVersion required;
        std::string error;
        uint32_t line = 0;
        try {
            parser.BuildMirrorDownloadList(ConstData(row.script), list, required);
        } catch (const ActionSyntaxError& thrown) {
            error = thrown.what();
            line = thrown.LineNumber();
        }
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(line, row.line);
    }
}

TEST(ClientMirrorDownloadActionParser, ConditionsHoldWhenTheyReadTrue) {
    const struct {
        const char* condition;
        bool holds;
    } rows[] = {
        {"true", true}, {" \tTRUE \r\n", true}, {"True", true}, {"false", false},
        {"true1", false}, {"", false}, {"{{true}}", false},
    };
    ActionParameterTable parameters;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.condition);
        ClientMirrorDownloadActionParser parser(parameters);
        EXPECT_EQ(parser.EvaluateCondition(ConstData(row.condition)), row.holds);
    }
    // A failed substitution is an error of the line being read.
    ClientMirrorDownloadActionParser parser(parameters);
    DownloadList list;
    WinVersion required;
    try {
        parser.BuildMirrorDownloadList(ConstData("run a\nif {unterminated\nendif"), list, required);
        FAIL() << "no SubstitutionError";
    } catch (const SubstitutionError& error) {
        EXPECT_EQ(error.LineNumber(), 2u);
    }
}

TEST(ClientMirrorDownloadActionParser, GoodNamesPass) {
    ActionParameterTable parameters;
    ClientMirrorDownloadActionParser parser(parameters);
    for (const char* name : {"", "a", "A-z_0.9", "x.", "12345678901234567890123456789012"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(parser.InsureGoodName(ConstData(name)));
    }
    for (const char* name : {".a", "a b", "a\xe9", "123456789012345678901234567890123", "a:b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(parser.InsureGoodName(ConstData(name)), DownloadNameError);
    }
}

// The agent's own hooks, with relevance evaluated by the engine library.
class EnginePrePass : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        m_context.SetWorld({{"color", "blue"}});
        AdviceListReceiver::context = &m_context;
    }
    void TearDown() override { AdviceListReceiver::context = nullptr; }

    testsupport::EngineTestContext m_context;
};

TEST_F(EnginePrePass, ConditionsAndParametersGoThroughSubstitution) {
    const std::string script =
        "parameter \"paint\"=\"{world \"color\"}\"\n"
        "parameter \"broken\"=\"{world \"shape\"}\"\n"
        "if {world \"color\" = \"blue\"}\n"
        "  download as blue.bin http://h/blue\n"
        "elseif {true}\n"
        "  download as other.bin http://h/other\n"
        "endif\n"
        "if {world \"color\" = \"red\"}\n"
        "  parameter \"red\"=\"yes\"\n"
        "endif\n";
    ActionParameterTable parameters;
    ClientMirrorDownloadActionParser parser(parameters);
    DownloadList list;
    WinVersion required;
    ASSERT_TRUE(parser.BuildMirrorDownloadList(ConstData(script), list, required));
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"http://h/blue|blue.bin|sha1:||required",
                                                        "http://h/other|other.bin|sha1:||optional"}));
    // The failed substitution adds nothing; the false branch's line is not read.
    ASSERT_EQ(parameters.GetCount(), 1u);
    EXPECT_EQ(MakeString(parameters.GetEntry(0).AsConstData()), "paint=blue");

    ClientMirrorDownloadActionParser failing(parameters);
    try {
        failing.BuildMirrorDownloadList(ConstData("run a\nif {world \"shape\"}\nendif"), list, required);
        FAIL() << "no SubstitutionError";
    } catch (const SubstitutionError& error) {
        EXPECT_EQ(error.LineNumber(), 2u);
    }
}

}  // namespace
