// The file commands (delete, copy, move, appendfile, createfile until,
// extract, utility) and run, which starts a program without waiting for it:
// real files in a temporary storage root, arguments substituted by the
// built engine, and the recorder program (ChildRecorder) for what a child
// is given. A user made here with useradd stands for the console user.
// wait, which runs on a thread, is tested in WaitCommandThreadTest.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utmp.h>

#include <csignal>
#include <cstring>

#include "actions/script/ActionCommandHooks.h"
#include "foundation/containers/ScopeExit.h"
#include "reporting/uploads/ArchiveReader.h"
#include "reporting/uploads/ArchiveWriter.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/unix/UnixUserAccounting.h"
#include "FileCommandFixture.h"

namespace {

using namespace filecommands;
namespace fs = std::filesystem;

class FileCommandsTest : public FileCommandFixture {};

TEST_F(FileCommandsTest, DeleteGoesOnPastWhatIsMissingAndReadsQuotedAndWholePaths) {
    const std::string spaced = m_dir / "a b.txt";
    const std::string quoted = m_dir / "q 1.txt";
    const std::string other = m_dir / "other";
    const std::string tree = m_dir / "tree";
    for (const std::string& path : {spaced, quoted, other}) testsupport::WriteWholeFile(path, "x");
    fs::create_directories(tree + "/deep");
    testsupport::WriteWholeFile(tree + "/deep/f", "x");

    const std::string missing = m_dir / "missing";
    m_text = "delete " + missing + "\n" + "delete " + spaced + "\n" + "delete \"" + quoted + "\" " + other + "\n" +
             "delete " + tree + "\n" + "delete {world \"nothing\"}\n";
    ConstData script(m_text);
    uint32_t ran = 0;
    while (m_command->GetCommand(script)) {
        PortableThread* thread = nullptr;
        m_rest = script;
        EXPECT_TRUE(Execute(thread)) << m_command->GetLineNumber();
        ++ran;
    }
    EXPECT_EQ(ran, 5u) << "every line runs";
    EXPECT_TRUE(ClientLogHas("Command failed (File not found) delete " + missing + " (kestle 0)"));
    EXPECT_FALSE(fs::exists(spaced)) << "an unquoted path may hold spaces";
    EXPECT_TRUE(ClientLogHas("Command succeeded delete " + spaced + " (kestle 0)"));
    EXPECT_FALSE(fs::exists(quoted));
    EXPECT_FALSE(fs::exists(tree)) << "a directory goes with what it holds";
    EXPECT_TRUE(ClientLogHas("Command failed (Relevance substitution failed) delete {world \"nothing\"}"));
    EXPECT_TRUE(fs::exists(other)) << "only the quoted path goes";
}

TEST_F(FileCommandsTest, CopyAndMoveNeedBothPathsAndNeverReplaceAFile) {
    const std::string source = m_dir / "source";
    const std::string taken = m_dir / "taken";
    testsupport::WriteWholeFile(source, "payload");
    testsupport::WriteWholeFile(taken, "kept");
    struct Case {
        std::string line;
        bool result;
        std::string logged;
    };
    const Case cases[] = {
        {"copy " + source, false, "Command failed (Missing source or destination) copy " + source},
        {"move " + source, false, "Command failed (Missing source or destination) move " + source},
        {"copy " + source + " " + taken, false, "Command failed (Copy failed) copy " + source + " " + taken},
        {"move " + source + " " + taken, false, "Command failed (Move failed) move " + source + " " + taken},
        {"copy \"" + source + "\" \"" + (m_dir / "copy {1+1}") + "\"", true,
         "Command succeeded copy \"" + source + "\" \"" + (m_dir / "copy 2") + "\""},
        {"move \"" + (m_dir / "copy 2") + "\" " + (m_dir / "moved"), true,
         "Command succeeded move \"" + (m_dir / "copy 2") + "\" " + (m_dir / "moved")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RunLine(c.line), c.result);
        EXPECT_TRUE(ClientLogHas(c.logged + " (kestle 0)"));
    }
    EXPECT_EQ(testsupport::ReadWholeFile(taken), "kept");
    EXPECT_EQ(testsupport::ReadWholeFile(source), "payload");
    EXPECT_FALSE(fs::exists(m_dir / "copy 2"));
    EXPECT_EQ(testsupport::ReadWholeFile(m_dir / "moved"), "payload");
}

TEST_F(FileCommandsTest, AppendFileCollectsTheLinesOfOneAction) {
    testsupport::WriteWholeFile(SiteFile("__appendfile"), "from an earlier action\n");
    EXPECT_TRUE(RunLine("appendfile first {1+1}"));
    EXPECT_TRUE(RunLine("appendfile second"));
    EXPECT_EQ(testsupport::ReadWholeFile(SiteFile("__appendfile")), "first 2\nsecond\n");
    const std::vector<std::string> expected = {
        "Command succeeded appendfile first {1+1} (kestle 0)",
        "Command succeeded (file created) appendfile first 2 (kestle 0)",
        "Command succeeded appendfile first 2 (kestle 0)",
        "Command succeeded appendfile second (kestle 0)",
    };
    const std::vector<std::string> entries = ClientLogEntries();
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(entries[i].find(expected[i]), std::string::npos) << entries[i];

    // The next action starts the file afresh.
    m_command = NewCommand();
    EXPECT_TRUE(RunLine("appendfile third"));
    EXPECT_EQ(testsupport::ReadWholeFile(SiteFile("__appendfile")), "third\n");

    // A line that does not substitute writes nothing.
    EXPECT_FALSE(RunLine("appendfile {world \"nothing\"}"));
    EXPECT_EQ(testsupport::ReadWholeFile(SiteFile("__appendfile")), "third\n");
}

TEST_F(FileCommandsTest, CreateFileWritesTheBodyAndResumesAfterTheDelimiterLine) {
    struct Case {
        std::string script;
        bool result;
        std::string written;  // "-" when no file is made
        uint32_t lines;
        std::string rest;
        std::string logged;
    };
    const Case cases[] = {
        {"createfile until END\na\nb\nEND\n// after\n", true, "a\nb\n\n", 3, "// after\n",
         "Command succeeded createfile until END"},
        // CR LF breaks become LF; the body is substituted line by line.
        {"createfile until @end\r\nsum {1+1}\r\n{{literal}\r\n@end\r\nnext\r\n", true, "sum 2\n{literal}\n\n", 3,
         "next\r\n", "Command succeeded createfile until @end"},
        // The delimiter inside a line ends the body there.
        {"createfile until END\nab END tail\nnext\n", true, "ab \n", 1, "next\n",
         "Command succeeded createfile until END"},
        {"createfile until END\nok\nbad {world \"nothing\"}\nmore\nEND\nnext\n", false, "ok\n", 2, "more\nEND\nnext\n",
         "Command failed (Substitution failed while writing file) createfile until END"},
        {"createfile until FIN\nno end here\n", false, "-", 0, "no end here\n",
         "Command failed (Missing delimiter in script) createfile until FIN"},
        {"createfile until   \nEND\n", false, "-", 0, "END\n",
         "Command failed (Missing delimiter in command) createfile until"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::remove(SiteFile("__createfile"));
        m_lines = 10;
        EXPECT_EQ(RunLine(c.script), c.result);
        EXPECT_EQ(m_lines, 10 + c.lines);
        EXPECT_EQ(MakeString(m_rest), c.rest);
        if (c.written == "-") {
            EXPECT_FALSE(fs::exists(SiteFile("__createfile")));
        } else {
            EXPECT_EQ(testsupport::ReadWholeFile(SiteFile("__createfile")), c.written);
        }
        EXPECT_TRUE(ClientLogHas(c.logged)) << c.logged;
    }
}

TEST_F(FileCommandsTest, UtilityMarksTheNamedDownload) {
    m_downloads.Add(ConstData("http://h/a"), ConstData("size:1"), ConstData("sha1:null"), ConstData("a.bin"), true);
    m_downloads.Add(ConstData("http://h/b"), ConstData("size:1"), ConstData("sha1:null"), ConstData("b.bin"), true);
    EXPECT_TRUE(RunLine("utility __Download/b.bin"));
    EXPECT_FALSE(m_downloads.GetDownloadFileInfo(0).m_utility);
    EXPECT_TRUE(m_downloads.GetDownloadFileInfo(1).m_utility);
    EXPECT_TRUE(RunLine("utility \"__Download\\a.bin\" ignored"));
    EXPECT_TRUE(m_downloads.GetDownloadFileInfo(0).m_utility);
    EXPECT_TRUE(ClientLogEntries().empty()) << "a marked utility writes no line";

    for (const char* line : {"utility a.bin", "utility __Download/c.bin", "utility __Downloads/a.bin",
                             "utility __download/a.bin", "utility"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(RunLine(line));
    }
    EXPECT_TRUE(ClientLogHas("Command failed (Unable to mark download as utility.) utility a.bin (kestle 0)"));
    EXPECT_EQ(ClientLogEntries().size(), 5u);
}

TEST_F(FileCommandsTest, ExtractNeedsTheFileInTheDownloadFolderAndAReader) {
    fs::create_directories(DownloadFolder());
    EXPECT_FALSE(RunLine("extract absent.arc"));
    EXPECT_TRUE(ClientLogHas(
        "Command failed (Unable to extract file.  Named file not found in __Download folder) extract absent.arc"));
    // Without start-up's archive reader nothing can be extracted.
    testsupport::WriteWholeFile(DownloadFolder() + "/present.arc", "bytes");
    EXPECT_FALSE(RunLine("extract present.arc"));
    EXPECT_TRUE(ClientLogHas("Command failed (Unable to extract archive file.) extract present.arc (kestle 0)"));

    // The file and the folder go to the reader as they are; its success is the line's.
    HookOverride<ActionCommandHooks> hooks;
    static std::string seen;
    hooks.Hooks().ExtractArchive = [](const FileLocation& archive, const FileLocation& destination) {
        seen = std::string(archive.FullPathName()) + "|" + destination.FullPathName();
    };
    EXPECT_TRUE(RunLine("extract present.arc"));
    EXPECT_EQ(seen, DownloadFolder() + "/present.arc|" + DownloadFolder());
    EXPECT_TRUE(ClientLogHas("Command succeeded extract present.arc (kestle 0)"));
}

TEST_F(FileCommandsTest, ExtractLandsTheArchivedFilesInTheDownloadFolder) {
    HookOverride<ActionCommandHooks> hooks;
    hooks.Hooks().ExtractArchive = [](const FileLocation& archive, const FileLocation& destination) {
        ArchiveReader(archive, destination, 0);
    };
    const std::string source = m_dir / "source";
    fs::create_directories(source + "/docs");
    testsupport::WriteWholeFile(source + "/setup.sh", "#!/bin/sh\necho installed\n");
    testsupport::WriteWholeFile(source + "/docs/a.txt", "read me\n");
    fs::create_directories(DownloadFolder());
    {
        FileWritingPath file(FileLocation((DownloadFolder() + "/bundle.arc").c_str()), FileWritingPath::OpenNewFile{},
                             AdviceFileTypes::Miscellany());
        ArchiveWriter writer(file);
        for (const char* name : {"setup.sh", "docs/", "docs/a.txt"}) {
            const FileLocation location((source + "/" + name).c_str());
            writer.AddFile(location, ConstData(name), FileItem(location).ModificationTime());
        }
        writer.End();
    }
    EXPECT_TRUE(RunLine("extract bundle.arc"));
    EXPECT_EQ(testsupport::ReadWholeFile(DownloadFolder() + "/setup.sh"), "#!/bin/sh\necho installed\n");
    EXPECT_EQ(testsupport::ReadWholeFile(DownloadFolder() + "/docs/a.txt"), "read me\n");
    EXPECT_TRUE(ClientLogHas("Command succeeded extract bundle.arc (kestle 0)"));

    // A file that is no archive fails the line.
    testsupport::WriteWholeFile(DownloadFolder() + "/plain.txt", "not an archive");
    EXPECT_FALSE(RunLine("extract plain.txt"));
    EXPECT_TRUE(ClientLogHas("Command failed (Unable to extract archive file.) extract plain.txt (kestle 0)"));
}

// ---- run ---------------------------------------------------------------------

// A user made for the test and removed again, also when the test fails.
class TestUser {
public:
    explicit TestUser(const std::string& name) : m_name(name) {
        testsupport::RunCommand("userdel -r " + name + " 2>/dev/null");
        m_made = testsupport::RunCommand("useradd -m " + name).exitCode == 0;
    }
    ~TestUser() {
        if (m_made) testsupport::RunCommand("userdel -r " + m_name);
    }
    bool Made() const { return m_made; }
    std::string Home() const {
        const passwd* entry = getpwnam(m_name.c_str());
        return entry ? entry->pw_dir : "";
    }

private:
    std::string m_name;
    bool m_made = false;
};

// The user-accounting records and the X socket directory the console-user
// lookup reads, made in a folder of the test; the defaults again afterwards.
class ConsoleSession {
public:
    ConsoleSession(const std::string& folder, const char* user) {
        const std::string records = folder + "/utmp";
        const std::string sockets = folder + "/x11";
        fs::create_directories(sockets);
        testsupport::WriteWholeFile(records, "");
        testsupport::WriteWholeFile(sockets + "/X0", "");
        if (user) {
            utmpname(records.c_str());
            setutent();
            struct utmp entry = {};
            entry.ut_type = USER_PROCESS;
            std::strncpy(entry.ut_line, UnixPlatform::cDefaultConsoleLine, sizeof entry.ut_line);
            std::strncpy(entry.ut_user, user, sizeof entry.ut_user);
            std::strncpy(entry.ut_id, "0", sizeof entry.ut_id);
            pututline(&entry);
            endutent();
        }
        UnixPlatform::SetUserAccountingFile(records.c_str());
        UnixPlatform::SetXSocketDirectory(sockets.c_str());
    }
    ~ConsoleSession() {
        UnixPlatform::SetUserAccountingFile(nullptr);
        UnixPlatform::SetXSocketDirectory(nullptr);
    }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
};

// The agent side of a child's start: ignored and blocked signals and an
// inherited descriptor, none of which the child may keep; put back afterwards.
class NoisyParent {
public:
    NoisyParent() {
        m_pipe = std::signal(SIGPIPE, SIG_IGN);
        m_hangUp = std::signal(SIGHUP, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR2);
        sigaddset(&blocked, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &blocked, &m_mask);
        m_extra = open("/dev/null", O_RDONLY);  // inheritable on purpose
    }
    ~NoisyParent() {
        close(m_extra);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        std::signal(SIGHUP, m_hangUp);
        std::signal(SIGPIPE, m_pipe);
    }
    int Extra() const { return m_extra; }

private:
    void (*m_pipe)(int);
    void (*m_hangUp)(int);
    sigset_t m_mask;
    int m_extra;
};

TEST_F(FileCommandsTest, RunStartsTheProgramCleanWithTheAgentsEnvironment) {
    ConsoleSession nobody(m_dir / "session", nullptr);
    NoisyParent parent;
    ASSERT_GE(parent.Extra(), 3);
    const std::string out = m_dir / "run.rec";
    testsupport::EnvironmentVariableOverride marker("ZIV_RUN_MARKER", std::string("agent side"));
    const std::string line = "run " + ChildRecorderPath() + " " + out + " \"two words\" {1+1}";
    ASSERT_TRUE(RunLine(line));
    ASSERT_TRUE(AwaitFile(out));
    const ChildRecord record = ReadChildRecord(out);
    const std::vector<std::string> arguments = {ChildRecorderPath(), out, "two words", "2"};
    EXPECT_EQ(record.arguments, arguments);
    EXPECT_EQ(record.descriptors, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(record.blocked, "0000000000000000");
    EXPECT_EQ(record.ignored, "0000000000000000");
    EXPECT_EQ(record.EnvironmentValue("ZIV_RUN_MARKER"), "agent side");
    EXPECT_FALSE(record.HasEnvironmentName("XAUTHORITY")) << "no console user";
    EXPECT_TRUE(ClientLogHas("Command succeeded run " + ChildRecorderPath() + " " + out + " \"two words\" 2"));
}

TEST_F(FileCommandsTest, RunGivesTheConsoleUsersXAuthority) {
    // Longer than 8 bytes: a name cut there would be no user, or another.
    const std::string name = "zivconsoleuser42";
    TestUser user(name);
    ASSERT_TRUE(user.Made());
    ASSERT_FALSE(user.Home().empty());
    ConsoleSession session(m_dir / "session", name.c_str());
    char console[UnixPlatform::cConsoleUserSize];
    ASSERT_TRUE(GetLocalUserOnConsole(console, sizeof console, nullptr, 0));
    ASSERT_EQ(std::string(console), name);
    testsupport::EnvironmentVariableOverride earlier("XAUTHORITY", std::string("/elsewhere/.Xauthority"));
    const std::string out = m_dir / "user.rec";
    ASSERT_TRUE(RunLine("run " + ChildRecorderPath() + " " + out));
    ASSERT_TRUE(AwaitFile(out));
    const ChildRecord record = ReadChildRecord(out);
    EXPECT_EQ(record.EnvironmentValue("XAUTHORITY"), user.Home() + "/.Xauthority");
    size_t count = 0;
    for (const std::string& entry : record.environment) count += entry.rfind("XAUTHORITY=", 0) == 0;
    EXPECT_EQ(count, 1u) << "the console user's entry replaces the agent's";
}

TEST_F(FileCommandsTest, RunFailsForWhatCannotStart) {
    const std::string plain = m_dir / "not-executable";
    testsupport::WriteWholeFile(plain, "#!/bin/sh\n");
    chmod(plain.c_str(), 0644);
    struct Case {
        std::string line;
        std::string logged;  // empty: no line at all
    };
    const Case cases[] = {
        {"run /nonexistent/program", "Command failed (exec failed (errno=2)) run /nonexistent/program"},
        {"run ziv-no-such-program-anywhere a",
         "Command failed (exec failed (errno=2)) run ziv-no-such-program-anywhere a"},
        {"run " + plain, "Command failed (exec failed (errno=13)) run " + plain},
        {"run \"open quote", "Command failed (ConvertToArgv failed) run \"open quote"},
        {"run {world \"nothing\"}", "Command failed (Relevance substitution failed) run {world \"nothing\"}"},
        {"run {\"\"}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t before = ClientLogEntries().size();
        EXPECT_FALSE(RunLine(c.line));
        if (c.logged.empty()) {
            EXPECT_EQ(ClientLogEntries().size(), before);
        } else {
            EXPECT_TRUE(ClientLogHas(c.logged + " (kestle 0)"));
        }
    }
}

}  // namespace
