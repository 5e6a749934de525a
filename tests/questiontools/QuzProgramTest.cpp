// The console question tool as a child process: its start-up over a storage
// and library folder the test makes (the built engine, the test inspector
// libraries), the file mode, and the interactive mode on a tmux terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "foundation/containers/ScopeExit.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using testsupport::RunCommand;

const std::string cQuz = ZIV_QUZ_PROGRAM;
const std::string cModules = std::string(ZIV_TEST_BINARY_DIR) + "/modules/";
const std::string cMastheadNotice =
    "ZIVClientActionMastheadPath not set, using /etc/opt/ZIVClient/actionsite.avtm\n";

std::string Timeless(const std::string& text) { return std::regex_replace(text, std::regex("T: [0-9]+\n"), "T: #\n"); }

class QuzProgram : public testing::Test {
protected:
    void SetUp() override {
        RunCommand("mkdir -p '" + m_dir / "store" + "' '" + m_dir / "lib/Inspectors" + "'");
        RunCommand("cp '" + testsupport::BuiltEngine() + "' '" + m_dir / "lib/libEngine.so" + "'");
        Configure(m_dir / "store", m_dir / "lib");
    }

    void Configure(const std::string& storage, const std::string& lib) {
        testsupport::WriteWholeFile(m_dir / "config",
                                    "[Software\\Tavrel\\VornixClient\\GlobalOptions]\nStoragePath = " + storage +
                                        "\nLibPath = " + lib + "\n");
    }

    // Runs Quz in the test folder; err gets its standard error.
    testsupport::ProcessResult Quz(const std::string& arguments, const std::string& input, std::string& err,
                                   const std::string& environment = "") {
        auto result = RunCommand("cd '" + m_dir.Path() + "' && env -u ZIVClientActionMastheadPath ZIVClientConfigPath='" +
                                     m_dir / "config" + "' " + environment + " '" + cQuz + "' " + arguments +
                                     " 2>'" + m_dir / "err" + "'",
                                 input);
        err = testsupport::ReadWholeFile(m_dir / "err");
        return result;
    }

    testsupport::TempDir m_dir;
};

TEST_F(QuzProgram, StartUpFailuresEndWithStatus255) {
    const std::string verify = "\n\nPlease verify correct installation of Tavrel.\n";
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string err;
    };
    const Row rows[] = {
        {"no storage path", [&] { Configure("\"\"", m_dir / "lib"); }, "Error: Can't find data location.\n"},
        {"no library path", [&] { Configure(m_dir / "store", "\"\""); },
         "Error: Can't find library location.\n"},
        {"no engine", [&] { RunCommand("rm '" + m_dir / "lib/libEngine.so" + "'"); },
         cMastheadNotice + "Cannot locate 'libEngine'." + verify},
        {"no version block", [&] { testsupport::WriteWholeFile(m_dir / "lib/libEngine.so", "not a library"); },
         cMastheadNotice + "Invalid 'Engine shared library'." + verify},
        {"older engine", [&] { RunCommand("cp '" + cModules + "libOldInspector.so' '" + m_dir / "lib/libEngine.so" + "'"); },
         cMastheadNotice + "Invalid 'Engine shared library'." + verify},
        {"no entry points", [&] { RunCommand("cp '" + cModules + "libGoodInspector.so' '" + m_dir / "lib/libEngine.so" + "'"); },
         cMastheadNotice + "Corrupt or incompatible 'libEngine'" + verify},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        row.arrange();
        std::string err;
        const auto result = Quz("q", "", err);
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.output, "");
        // The loader's own line about the refused library comes first.
        const std::string tail = err.size() >= row.err.size() ? err.substr(err.size() - row.err.size()) : err;
        EXPECT_EQ(tail, row.err) << err;
        if (row.err.rfind("Error:", 0) != 0) {
            EXPECT_EQ(err.rfind(cMastheadNotice, 0), 0u) << err;
        }
    }
}

TEST_F(QuzProgram, InspectorFolderLoadsWhatFitsAndReportsTheRest) {
    const std::string inspectors = m_dir / "lib/Inspectors/";
    testsupport::WriteWholeFile(inspectors + "notes.txt", "plain text");
    testsupport::WriteWholeFile(inspectors + "junk.so", "plain text");
    RunCommand("cp '" + cModules + "libOldInspector.so' '" + cModules + "libBrokenInspector.so' '" + cModules +
               "libGoodInspector.so' '" + inspectors + "'");
    RunCommand("cp '" + cModules + "libGoodInspector.so' '" + inspectors + "libSameName.so'");
    testsupport::WriteWholeFile(m_dir / "qs", "q: 1 + 1\n");
    std::string err;
    const auto result = Quz("qs", "", err);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "Q: 1 + 1\nA: 2\n\n");
    EXPECT_EQ(err.rfind(cMastheadNotice, 0), 0u) << err;
    EXPECT_EQ(err.find("notes.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("'" + inspectors + "junk.so'\nis not a valid Inspector Library.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("'" + inspectors + "libOldInspector.so'\nis not compatible with this version of engine.dll.\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::regex_search(err, std::regex("Failed to load inspector library '" + inspectors +
                                                  "libBrokenInspector\\.so' \\([0-9]+-[^\\n]*"
                                                  "ziv_symbol_nobody_defines[^\\n]*\\)\\n\\n")))
        << err;
    EXPECT_EQ(err.find("libGoodInspector.so"), std::string::npos) << err;
    EXPECT_EQ(err.find("libSameName.so"), std::string::npos) << err;
}

TEST_F(QuzProgram, FileMode) {
    testsupport::WriteWholeFile(m_dir / "qs", "Subject:   x\nq: 1 + 1\nA: 3\n");
    struct Row {
        std::string arguments;
        std::string output;
        std::string err;
    };
    const Row rows[] = {
        {"-t missing qs", "Subject:x\nQ: 1 + 1\nA: 2\nT: #\n\n", "missing: No such file or directory\n"},
        {"-tx qs", "Subject:x\nQ: 1 + 1\nA: 2\nT: #\n\n", ""},
        {"qs qs", "Subject:x\nQ: 1 + 1\nA: 2\n\nSubject:x\nQ: 1 + 1\nA: 2\n\n", ""},
        {"-t", "", ""},
        // The text is the failing call's own, not one left over from an
        // earlier call (the missing file before it, the start-up's).
        {"dir qs", "Subject:x\nQ: 1 + 1\nA: 2\n\n", "dir: Is a directory\n"},
        {"missing dir", "", "missing: No such file or directory\ndir: Is a directory\n"},
        {"dir missing", "", "dir: Is a directory\nmissing: No such file or directory\n"},
    };
    RunCommand("mkdir -p '" + m_dir / "dir" + "'");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        std::string err;
        const auto result = Quz(row.arguments, "", err);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(Timeless(result.output), row.output);
        EXPECT_EQ(err, cMastheadNotice + row.err);
    }
}

TEST_F(QuzProgram, InteractiveModeOnAPipe) {
    std::string err;
    const auto result = Quz("", "1 + 1\n\n1 +\n2", err);
    EXPECT_EQ(result.exitCode, 0);
    // The line being typed when input ends is dropped.
    EXPECT_EQ(Timeless(result.output),
              "Q: A: 2\nT: #\n\nQ: E: This expression could not be parsed.\n\nQ: E: This expression could not be "
              "parsed.\n\nQ: \n");
}

TEST_F(QuzProgram, InteractiveModeOnATerminal) {
    const std::string socket = m_dir / "tmux";
    const std::string tmux = "tmux -S '" + socket + "' ";
    const std::string command = "cd '" + m_dir.Path() + "' && env -u ZIVClientActionMastheadPath ZIVClientConfigPath='" +
                                m_dir / "config" + "' '" + cQuz + "' 2>/dev/null; echo status=$?; sleep 600";
    ASSERT_EQ(RunCommand(tmux + "new-session -d -x 100 -y 30 \"" + command + "\"").exitCode, 0);
    ScopeExit stop([&] { RunCommand(tmux + "kill-server"); });
    // The screen, once it holds the wanted text (tmux runs on its own).
    auto screenWith = [&](const std::string& wanted) {
        std::string screen;
        for (int i = 0; i < 200; ++i) {
            screen = RunCommand(tmux + "capture-pane -p").output;
            if (screen.find(wanted) != std::string::npos) break;
            RunCommand("sleep 0.05");
        }
        return screen;
    };
    // The terminal's copy drops the blanks at a line's end.
    EXPECT_EQ(screenWith("Q:").substr(0, 2), "Q:");
    RunCommand(tmux + "send-keys '1 + 1' Enter");
    const std::string answered = Timeless(screenWith("\n\nQ:"));
    EXPECT_NE(answered.find("Q: 1 + 1\nA: 2\nT: #\n\nQ:\n"), std::string::npos) << answered;
    RunCommand(tmux + "send-keys C-d");
    const std::string ended = screenWith("status=0");
    EXPECT_NE(ended.find("Q:\nstatus=0"), std::string::npos) << ended;
}

}  // namespace
