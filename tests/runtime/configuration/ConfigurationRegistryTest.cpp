#include "runtime/configuration/ConfigurationRegistry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <grp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/FileSystemCalls.h"
#include "runtime/configuration/IniDictionary.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"

namespace {

using testconfig::ReadRegString;
using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr char cPath[] = "Software\\Tavrel\\VornixClient\\GlobalOptions";

mode_t ModeOf(const std::string& path) {
    struct stat status;
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

void SetModificationTime(const std::string& path, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}


// Every test starts from a fresh process state over a client file in its own
// directory and no relay file.
class Registry : public testing::Test {
protected:
    void UseRelay(const std::string& text) {
        m_relay = dir / "relay.ini";
        WriteWholeFile(m_relay, text);
        setenv("ZIVRelayConfigPath", m_relay.c_str(), 1);
    }

    TempDir dir;
    std::string m_client = dir / "client.ini";
    std::string m_relay;
    // Also puts back the relay variable that UseRelay sets.
    testconfig::ClientFileOverride m_clientFile{m_client};
};

// ---- loading --------------------------------------------------------------

TEST_F(Registry, WithoutTheVariableEveryWriteSaysSo) {
    unsetenv("ZIVClientConfigPath");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadRegString(cPath, "k"), "<missing>");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZIVClientConfigPath must be set\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetRegString(0, cPath, "k", "v"));
    EXPECT_FALSE(SetRegString(0, cPath, "k", "v"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZIVClientConfigPath must be set\nZIVClientConfigPath must be set\n");
    EXPECT_FALSE(PathExists(m_client));
}

TEST_F(Registry, AMissingFileIsMadeFromTheDefaultTemplate) {
    WriteWholeFile(m_client + ".default", "[" + std::string(cPath) + "]\nStoragePath = /srv/ziv\n");
    chmod((m_client + ".default").c_str(), 0640);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadRegString(cPath, "StoragePath"), "/srv/ziv");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadWholeFile(m_client), ReadWholeFile(m_client + ".default"));
    // The copy keeps the template's mode rather than 0666 less the mask.
    EXPECT_EQ(ModeOf(m_client), 0640u);
}

// A template readable by everyone does not make the file that will hold the
// passwords readable by everyone.
TEST_F(Registry, ACopyOfTheTemplateGivesOthersNoRights) {
    struct Row {
        mode_t templateMode;
        mode_t clientMode;
    } rows[] = {{0644, 0640}, {0666, 0660}, {0604, 0600}, {0600, 0600}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.templateMode);
        unlink(m_client.c_str());
        WriteWholeFile(m_client + ".default", "[s]\nk = 1\n");
        chmod((m_client + ".default").c_str(), row.templateMode);
        ResetConfigurationForTesting();
        EXPECT_EQ(ReadRegString("s", "k"), "1");
        EXPECT_EQ(ModeOf(m_client), row.clientMode);
        ASSERT_TRUE(SetRegString(0, "s", "proxy password", "secret"));
        EXPECT_EQ(ModeOf(m_client), row.clientMode);
    }
}

TEST_F(Registry, MissingFilesAreReportedAndAnEmptyPrivateFileIsMade) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadRegString(cPath, "k"), "<missing>");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No default config file found\n");
    EXPECT_EQ(ReadWholeFile(m_client), "");
    EXPECT_EQ(ModeOf(m_client), 0600u);
    // An empty table is a table: writes work.
    EXPECT_TRUE(SetRegString(0, cPath, "k", "v"));
}

TEST_F(Registry, AnUnreadableTemplateIsReported) {
    ASSERT_EQ(mkdir((m_client + ".default").c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    ReparseConfigFile();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error copying default config file\n");
    EXPECT_TRUE(PathExists(m_client));
}

TEST_F(Registry, AClientFileThatCannotBeMadeIsReported) {
    std::string path = dir / "no/such/dir/client.ini";
    setenv("ZIVClientConfigPath", path.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadRegString(cPath, "k"), "<missing>");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No default config file found\nCould not open config file '" + path +
                  "': No such file or directory\n");
    EXPECT_FALSE(SetRegString(0, cPath, "k", "v"));
}

TEST_F(Registry, ReloadsWhenTheFileChangesEvenWithinOneSecond) {
    WriteWholeFile(m_client, "[s]\nk = one\n");
    SetModificationTime(m_client, 1700000000, 100);
    EXPECT_EQ(ReadRegString("s", "k"), "one");
    // Reads are served from memory; a reload happens only when the file's
    // stamp changed, so a rewrite that keeps size and time is not seen.
    WriteWholeFile(m_client, "[s]\nk = two\n");
    SetModificationTime(m_client, 1700000000, 100);
    ReparseConfigFile();
    EXPECT_EQ(ReadRegString("s", "k"), "one");
    // Touching it, within the same second, is.
    SetModificationTime(m_client, 1700000000, 200);
    ReparseConfigFile();
    EXPECT_EQ(ReadRegString("s", "k"), "two");
}

// A load that failed is tried again at the next reload, though the file did
// not change since: otherwise the process would run without its settings
// (and refuse every write) until someone else saved the file.
TEST_F(Registry, AFailedLoadIsRetriedAtTheNextReload) {
    WriteWholeFile(m_client, "[s]\nk = one\n");
    UseRelay("[r]\nk = relay\n");
    {
        FileSystemCallsOverride override;
        override.Calls().PRead = [](int, void*, size_t, off_t) -> ssize_t {
            errno = EIO;
            return -1;
        };
        ReparseConfigFile();
    }
    EXPECT_EQ(ReadRegString("s", "k"), "<missing>");
    EXPECT_FALSE(SetRegString(0, "s", "j", "lost"));
    EXPECT_EQ(ReadWholeFile(m_client), "[s]\nk = one\n");
    ReparseConfigFile();
    EXPECT_EQ(ReadRegString("s", "k"), "one");
    EXPECT_EQ(ReadRegString("r", "k"), "relay");
    ASSERT_TRUE(SetRegString(0, "s", "j", "two"));
    EXPECT_EQ(ReadRegString("s", "j"), "two");
}

// An administrator rewrites the file in place (as "> client.ini" does) while
// it is read: the read comes up short. No exception escapes, and the tables
// loaded before stay, relay included.
std::string gShrinking;
int gReads;

TEST_F(Registry, AFileThatShrinksWhileItIsReadKeepsThePreviousTables) {
    // Long enough that the file is read in more than one read.
    std::string padding = "[pad]\nfill = " + std::string(40000, 'x') + "\n";
    WriteWholeFile(m_client, "[s]\nk = one\n" + padding);
    UseRelay("[r]\nk = relay\n");
    EXPECT_EQ(ReadRegString("s", "k"), "one");
    WriteWholeFile(m_client, "[s]\nk = two\n" + padding + padding);
    gShrinking = m_client;
    FileSystemCallsOverride override;
    override.Calls().PRead = [](int fd, void* buffer, size_t count, off_t offset) -> ssize_t {
        if (++gReads == 2 && truncate(gShrinking.c_str(), 100) != 0) return -1;
        return FileSystemCalls::Real().PRead(fd, buffer, count, offset);
    };
    struct Step {
        const char* name;
        void (*run)();
    } steps[] = {
        {"reload", [] { ReparseConfigFile(); }},
        {"save", [] { EXPECT_FALSE(SetRegString(0, "s", "j", "lost")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        WriteWholeFile(m_client, "[s]\nk = two\n" + padding + padding);
        gReads = 0;
        EXPECT_NO_THROW(step.run());
        EXPECT_GE(gReads, 2);
        EXPECT_EQ(ReadRegString("s", "k"), "one");
        EXPECT_EQ(ReadRegString("r", "k"), "relay");
    }
    override.Calls().PRead = FileSystemCalls::Real().PRead;
    WriteWholeFile(m_client, "[s]\nk = three\n");
    ReparseConfigFile();
    EXPECT_EQ(ReadRegString("s", "k"), "three");
}

// Something that is no regular file at the client path is refused, as the
// relay file and the template are, instead of blocking the first access.
TEST_F(Registry, AFifoAtTheClientPathIsRefused) {
    ASSERT_EQ(mkfifo(m_client.c_str(), 0600), 0);
    std::string client = m_client;
    int result = testsupport::RunInChild([&client] {
        alarm(5);
        testing::internal::CaptureStderr();
        std::string value = ReadRegString("s", "k");
        bool saved = SetRegString(0, "s", "k", "v");
        std::string error = testing::internal::GetCapturedStderr();
        struct stat status;
        if (lstat(client.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) return 3;
        if (error.find("not a regular file") == std::string::npos) return 4;
        return value == "<missing>" && !saved ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

// The same swap after the file was loaded: the save that finds it changed
// refuses it instead of reading from it.
TEST_F(Registry, AFifoSwappedInBeforeASaveIsRefused) {
    WriteWholeFile(m_client, "[s]\nk = one\n");
    EXPECT_EQ(ReadRegString("s", "k"), "one");
    ASSERT_EQ(unlink(m_client.c_str()), 0);
    ASSERT_EQ(mkfifo(m_client.c_str(), 0600), 0);
    std::string client = m_client;
    int result = testsupport::RunInChild([&client] {
        alarm(5);
        bool saved = SetRegString(0, "s", "k", "two");
        struct stat status;
        if (lstat(client.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) return 3;
        return saved ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
}

// ---- reading --------------------------------------------------------------

TEST_F(Registry, TheRelayFileIsTheFallbackForReads) {
    UseRelay("[s]\nk = relay\nonly = r\n");
    WriteWholeFile(m_client, "[s]\nother = c\n");
    EXPECT_EQ(ReadRegString("s", "k"), "relay");
    EXPECT_EQ(ReadRegString("S", "ONLY"), "r");
    ASSERT_TRUE(SetRegString(0, "s", "k", "client"));
    EXPECT_EQ(ReadRegString("s", "k"), "client");
    ASSERT_TRUE(DeleteRegString(0, "s", "k"));
    EXPECT_EQ(ReadRegString("s", "k"), "relay");
    // The relay file is never written.
    EXPECT_EQ(ReadWholeFile(m_relay), "[s]\nk = relay\nonly = r\n");
    EXPECT_TRUE(RegKeyExists(0, "s:only"));
    EXPECT_TRUE(RegKeyExists(0, "s:k"));
    EXPECT_FALSE(RegKeyExists(0, "s:none"));
}

TEST_F(Registry, TheBufferFormReportsLengthsAndRefusesTightBuffers) {
    WriteWholeFile(m_client, "[s]\nk = abcde\n");
    uint32_t size = 0;
    ASSERT_TRUE(GetRegString(0, "s", "k", nullptr, &size));
    EXPECT_EQ(size, 6u);
    char buffer[16];
    size = 5;
    EXPECT_FALSE(GetRegString(0, "s", "k", buffer, &size));
    size = 6;
    ASSERT_TRUE(GetRegString(0, "s", "k", buffer, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_FALSE(GetRegString(0, "s", "k", buffer, nullptr));
    size = sizeof buffer;
    EXPECT_FALSE(GetRegString(0, "s", "missing", buffer, &size));
}

TEST_F(Registry, NumbersFollowTheirRules) {
    WriteWholeFile(m_client,
                   "[s]\na = 12abc\nb = \"  -1\"\nc = 99999999999\nd = abc\ne = +7\n"
                   "f = 18446744073709551615\ng = 18446744073709551616\nh = \"\"\ni = -12x\n");
    struct Row {
        const char* name;
        uint32_t u32;
        bool u64ok;
        uint64_t u64;
        int64_t i64;
    } rows[] = {
        {"a", 12, false, 0, 12},
        {"b", 4294967295u, false, 0, -1},
        {"c", 4294967295u, true, 99999999999ull, 99999999999ll},
        {"d", 0, false, 0, 0},
        {"e", 7, false, 0, 7},
        {"f", 4294967295u, true, 18446744073709551615ull, INT64_MAX},
        {"g", 4294967295u, false, 0, INT64_MAX},
        {"h", 0, false, 0, 0},
        {"i", 4294967284u, false, 0, -12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t u32 = 1;
        ASSERT_TRUE(GetRegUint32(0, "s", row.name, u32));
        EXPECT_EQ(u32, row.u32);
        uint64_t u64 = 5;
        EXPECT_EQ(GetRegUint64(0, "s", row.name, u64), row.u64ok);
        EXPECT_EQ(u64, row.u64ok ? row.u64 : 5u);
        int64_t i64 = 3;
        ASSERT_TRUE(GetRegInt64(0, "s", row.name, i64));
        EXPECT_EQ(i64, row.i64);
    }
    uint32_t u32 = 9;
    EXPECT_FALSE(GetRegUint32(0, "s", "missing", u32));
    EXPECT_EQ(u32, 9u);
}

TEST_F(Registry, SectionsAreEnumeratedFromBothTables) {
    WriteWholeFile(m_client, "[a]\nk = 1\n[b]\nk = 2\n");
    UseRelay("[x]\nk = 1\nm = 2\nn = 3\n[y]\nk = 9\nz = 4\n");
    std::vector<std::string> names;
    int32_t handle = -1;
    const char* name = nullptr;
    while (GetRegNextSectionName(0, handle, name)) names.push_back(name);
    // The client's sections, then those only the relay has.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "x", "y"}));
    handle = -1;
    ASSERT_TRUE(GetRegNextSectionName(0, handle, name));
    const char* value = nullptr;
    ASSERT_TRUE(GetRegSectionValue(0, handle, "K", value));
    EXPECT_STREQ(value, "1");
    EXPECT_FALSE(GetRegSectionValue(0, handle, "m", value));
    ASSERT_TRUE(GetRegNextSectionName(0, handle, name));
    ASSERT_TRUE(GetRegNextSectionName(0, handle, name));
    EXPECT_STREQ(name, "x");
    ASSERT_TRUE(GetRegSectionValue(0, handle, "m", value));
    EXPECT_STREQ(value, "2");
    EXPECT_FALSE(GetRegSectionValue(0, handle, "none", value));
}

// ---- writing --------------------------------------------------------------

TEST_F(Registry, WritingSavesTheWholeFileAndLeavesNoTemporaryFile) {
    WriteWholeFile(m_client, "[s]\nold = 1\n; a comment\nearly = x\n[t]\n");
    ASSERT_TRUE(SetRegString(0, "s", "value", "a b"));
    ASSERT_TRUE(SetRegUint32(0, "u", "n", 42, true));
    ASSERT_TRUE(SetRegInt64(0, "u", "i", -5));
    ASSERT_TRUE(SetRegUint64(0, "u", "big", 18446744073709551615ull));
    EXPECT_EQ(ReadWholeFile(m_client),
              "\n[s]\n"
              "old                            = 1\n"
              "early                          = x\n"
              "value                          = a%20b\n"
              "\n[u]\n"
              "n                              = 42\n"
              "i                              = -5\n"
              "big                            = 18446744073709551615\n"
              "\n");
    EXPECT_FALSE(PathExists(m_client + ".tmp"));
    ASSERT_TRUE(DeleteRegString(0, "s", "old"));
    EXPECT_EQ(ReadWholeFile(m_client).find("old"), std::string::npos);
    EXPECT_EQ(ReadRegString("s", "old"), "<missing>");
    EXPECT_TRUE(RegKeyExists(0, "s:old"));
}

TEST_F(Registry, ValuesOfAnyLengthAreSavedAndReadBack) {
    std::string value;
    for (int i = 0; i < 20000; ++i) value += static_cast<char>(1 + i % 255);
    ASSERT_TRUE(SetRegString(0, cPath, "Long", value.c_str()));
    ASSERT_TRUE(SetRegString(0, cPath, "Plain", std::string(16383, 'p').c_str()));
    ResetConfigurationForTesting();
    EXPECT_EQ(ReadRegString(cPath, "Long"), value);
    EXPECT_EQ(ReadRegString(cPath, "Plain"), std::string(16383, 'p'));
}

TEST_F(Registry, UnsafeSectionPathsAndValueNamesAreNotWritten) {
    WriteWholeFile(m_client, "[s]\nk = 1\n");
    const char* paths[] = {"a\nb", "a\rb", "a]b", "a:b", ""};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(SetRegString(0, path, "k", "v"));
        EXPECT_FALSE(DeleteRegString(0, path, "k"));
    }
    const char* names[] = {"a\nb", "a=b", "[x", ";x", "#x", " x", "x ", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SetRegString(0, "s", name, "v"));
    }
    EXPECT_EQ(ReadWholeFile(m_client), "[s]\nk = 1\n");
    EXPECT_EQ(ReadRegString("s", "[x"), "<missing>");
}

// ---- the file's mode, owner and durability ---------------------------------

TEST_F(Registry, TheSavedFileKeepsTheModeOfTheFileItReplaces) {
    mode_t old = umask(022);
    struct Row {
        mode_t before;
    } rows[] = {{0600}, {0640}, {0604}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.before);
        WriteWholeFile(m_client, "[s]\nproxy password = secret\n");
        chmod(m_client.c_str(), row.before);
        ResetConfigurationForTesting();
        ASSERT_TRUE(SetRegString(0, "s", "k", "v"));
        EXPECT_EQ(ModeOf(m_client), row.before);
    }
    // Saved over a private file, the passwords stay out of other users' reach.
    WriteWholeFile(m_client, "[s]\nproxy password = secret\n");
    chmod(m_client.c_str(), 0600);
    ResetConfigurationForTesting();
    ASSERT_TRUE(SetRegString(0, "s", "k", "v"));
    std::string client = m_client;
    if (geteuid() == 0) {
        EXPECT_EQ(testsupport::RunAsUnprivileged([&client] { return open(client.c_str(), O_RDONLY) < 0 ? 0 : 1; }), 0);
    }
    // With no file to take the mode from, the new one is private.
    unlink(m_client.c_str());
    ASSERT_TRUE(SetRegString(0, "s", "k", "w"));
    EXPECT_EQ(ModeOf(m_client), 0600u);
    umask(old);
}

TEST_F(Registry, TheSavedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    WriteWholeFile(m_client, "[s]\nk = 1\n");
    ASSERT_EQ(chown(m_client.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(SetRegString(0, "s", "k", "2"));
    struct stat status;
    ASSERT_EQ(stat(m_client.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
}

// A member of the file's group who is not its owner saves it: the file
// becomes that user's, but stays in its group, so the group keeps its access.
TEST_F(Registry, ASaveByAMemberOfTheFilesGroupKeepsTheGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "changing users needs root";
    constexpr gid_t cGroup = 4242;
    constexpr uid_t cUser = 65534;
    WriteWholeFile(m_client, "[s]\nk = 1\n");
    ASSERT_EQ(chown(m_client.c_str(), 0, cGroup), 0);
    ASSERT_EQ(chmod(m_client.c_str(), 0660), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    std::string client = m_client;
    int result = testsupport::RunInChild([] {
        gid_t groups[] = {cGroup};
        if (setgroups(1, groups) != 0 || setgid(cUser) != 0 || setuid(cUser) != 0) return 9;
        ResetConfigurationForTesting();
        return SetRegString(0, "s", "k", "2") ? 0 : 1;
    });
    ASSERT_EQ(result, 0);
    struct stat status;
    ASSERT_EQ(stat(m_client.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, cUser);
    EXPECT_EQ(status.st_gid, cGroup);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    EXPECT_EQ(ReadWholeFile(m_client).find("= 2") != std::string::npos, true);
}

// The order of the calls a save makes on the temporary file, and the mode
// the file had when its bytes were written.
std::vector<std::string>* gCalls;
mode_t gModeWhileWriting;

TEST_F(Registry, DataIsFlushedBeforeTheRename) {
    WriteWholeFile(m_client, "[s]\nk = 1\n");
    std::vector<std::string> calls;
    gCalls = &calls;
    FileSystemCallsOverride override;
    override.Calls().FSync = [](int fd) {
        gCalls->push_back("fsync");
        return FileSystemCalls::Real().FSync(fd);
    };
    override.Calls().Rename = [](const char* from, const char* to) {
        gCalls->push_back("rename");
        return FileSystemCalls::Real().Rename(from, to);
    };
    override.Calls().PWrite = [](int fd, const void* buffer, size_t count, off_t offset) {
        struct stat status;
        fstat(fd, &status);
        gModeWhileWriting = status.st_mode & 07777;
        return FileSystemCalls::Real().PWrite(fd, buffer, count, offset);
    };
    chmod(m_client.c_str(), 0640);
    ASSERT_TRUE(SetRegString(0, "s", "k", "2"));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "fsync");
    EXPECT_EQ(calls[1], "rename");
    // The temporary file had its final mode before the first byte went in.
    EXPECT_EQ(gModeWhileWriting, 0640u);
}

TEST_F(Registry, AFailedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
    std::string before = "[s]\nk = 1\n";
    struct Fault {
        const char* name;
        void (*install)(FileSystemCalls&);
    } faults[] = {
        {"write", [](FileSystemCalls& c) { c.PWrite = [](int, const void*, size_t, off_t) -> ssize_t { errno = ENOSPC; return -1; }; }},
        {"fsync", [](FileSystemCalls& c) { c.FSync = [](int) { errno = EIO; return -1; }; }},
        {"rename", [](FileSystemCalls& c) { c.Rename = [](const char*, const char*) { errno = EXDEV; return -1; }; }},
        {"open", [](FileSystemCalls& c) {
             c.Open = [](const char* path, int flags, mode_t mode) {
                 if (std::string(path).ends_with(".tmp")) {
                     errno = EACCES;
                     return -1;
                 }
                 return FileSystemCalls::Real().Open(path, flags, mode);
             };
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        WriteWholeFile(m_client, before);
        ResetConfigurationForTesting();
        {
            FileSystemCallsOverride override;
            fault.install(override.Calls());
            EXPECT_FALSE(SetRegString(0, "s", "k", "2"));
        }
        EXPECT_EQ(ReadWholeFile(m_client), before);
        EXPECT_FALSE(PathExists(m_client + ".tmp"));
        // The table keeps the change; the next save writes it.
        EXPECT_EQ(ReadRegString("s", "k"), "2");
        ASSERT_TRUE(SetRegString(0, "s", "j", "3"));
        EXPECT_NE(ReadWholeFile(m_client).find("k                              = 2"), std::string::npos);
    }
}

// ---- sharing the file with other writers ---------------------------------------

TEST_F(Registry, ASaveMergesEditsOthersMadeSinceTheLastLoad) {
    WriteWholeFile(m_client, "[s]\nmine = 1\ntheirs = 1\ngone = 1\n");
    SetModificationTime(m_client, 1700000000, 0);
    EXPECT_EQ(ReadRegString("s", "mine"), "1");
    // Another writer changes one key, removes one and adds a section; the
    // size stays and only the nanoseconds of the time differ.
    WriteWholeFile(m_client, "[s]\nmine = 1\ntheirs = 2\n[t]\nnew = 12345\n");
    SetModificationTime(m_client, 1700000000, 5);
    ASSERT_TRUE(SetRegString(0, "s", "mine", "3"));
    ResetConfigurationForTesting();
    EXPECT_EQ(ReadRegString("s", "mine"), "3");
    EXPECT_EQ(ReadRegString("s", "theirs"), "2");
    EXPECT_EQ(ReadRegString("s", "gone"), "<missing>");
    EXPECT_EQ(ReadRegString("t", "new"), "12345");
}

// A hand-written section named with a ':' reads like key b of section a; it
// must neither blank that key nor lose its own keys, at a save or a merge.
TEST_F(Registry, ASectionNamedWithAColonSurvivesSavesAndMerges) {
    WriteWholeFile(m_client, "[a]\nb = 1\n[a:b]\nk = v\n");
    EXPECT_EQ(ReadRegString("a", "b"), "1");
    ASSERT_TRUE(SetRegString(0, "a", "c", "2"));
    const std::string saved =
        "\n[a]\n"
        "b                              = 1\n"
        "c                              = 2\n"
        "\n[a:b]\n"
        "k                              = v\n"
        "\n";
    EXPECT_EQ(ReadWholeFile(m_client), saved);
    // Another writer edits the aside section; our next save merges that in.
    WriteWholeFile(m_client, "[a]\nb = 1\nc = 2\n[a:b]\nk = w\n");
    SetModificationTime(m_client, 1700000000, 7);
    ASSERT_TRUE(SetRegString(0, "a", "d", "3"));
    EXPECT_EQ(ReadRegString("a", "b"), "1");
    EXPECT_NE(ReadWholeFile(m_client).find("\n[a:b]\nk                              = w\n"), std::string::npos);
    EXPECT_NE(ReadWholeFile(m_client).find("\nb                              = 1\n"), std::string::npos);
}

TEST_F(Registry, AMergeKeepsEnumerationHandlesValid) {
    WriteWholeFile(m_client, "[a]\nk = 1\n[b]\nk = 1\n[c]\nk = 1\n");
    int32_t handle = -1;
    const char* name = nullptr;
    ASSERT_TRUE(GetRegNextSectionName(0, handle, name));
    ASSERT_TRUE(GetRegNextSectionName(0, handle, name));
    EXPECT_STREQ(name, "b");
    // Another writer dropped section a; our save merges that in.
    WriteWholeFile(m_client, "[b]\nk = 1\n[c]\nk = 1\n[d]\nk = 1\n");
    ASSERT_TRUE(SetRegString(0, "b", "k", "2"));
    std::vector<std::string> rest;
    while (GetRegNextSectionName(0, handle, name)) rest.push_back(name);
    EXPECT_EQ(rest, (std::vector<std::string>{"c", "d"}));
}

// Each child adds its own keys one save at a time; none may be lost.
TEST_F(Registry, TwoProcessesSavingAtOnceLoseNothing) {
    WriteWholeFile(m_client, "[s]\nstart = 1\n");
    constexpr int cKeys = 40;
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ResetConfigurationForTesting();
            for (int i = 0; i < cKeys; ++i) {
                std::string key = std::string(prefix) + std::to_string(i);
                if (!SetRegString(0, "s", key.c_str(), "x")) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ResetConfigurationForTesting();
    EXPECT_EQ(ReadRegString("s", "start"), "1");
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < cKeys; ++i) {
            std::string key = std::string(prefix) + std::to_string(i);
            EXPECT_EQ(ReadRegString("s", key.c_str()), "x") << key;
        }
}

// The write end of the pipe on which a save says it found the side file's
// lock held; -1 once it said so.
int gLockRefusedSignal = -1;

// The record-lock call of a save that tells the peer holding the side file's
// lock when its first try is refused, so the peer writes only while the save
// waits.
int FcntlLockTellingOfARefusal(int fd, int command, struct flock* lock) {
    int result = FileSystemCalls::Real().FcntlLock(fd, command, lock);
    if (command == F_SETLK && result != 0 && (errno == EAGAIN || errno == EACCES) && gLockRefusedSignal >= 0) {
        const int refused = errno;
        if (write(gLockRefusedSignal, "w", 1) != 1) std::abort();
        close(gLockRefusedSignal);
        gLockRefusedSignal = -1;
        errno = refused;
    }
    return result;
}

// Another process in the middle of its read-modify-write holds the record
// lock on the side file; a save waits for it and then merges what that
// process wrote, instead of saving first and being overwritten.
TEST_F(Registry, ASaveWaitsForAnotherWritersRecordLock) {
    WriteWholeFile(m_client, "[s]\nstart = 1\n");
    EXPECT_EQ(ReadRegString("s", "start"), "1");
    int locked[2];
    int waiting[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(waiting), 0);
    std::string client = m_client;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(waiting[1]);
        int fd = open((client + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) _exit(1);
        // Read, then tell the parent, then write once the parent's save
        // found the lock held and waits for it.
        std::string text = ReadWholeFile(client);
        if (write(locked[1], "l", 1) != 1) _exit(1);
        char c = 0;
        ssize_t got = 0;
        while ((got = read(waiting[0], &c, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) _exit(1);
        WriteWholeFile(client + ".other", text + "theirs = 2\n");
        if (rename((client + ".other").c_str(), client.c_str()) != 0) _exit(1);
        _exit(0);
    }
    close(locked[1]);
    close(waiting[0]);
    char signal = 0;
    ASSERT_EQ(read(locked[0], &signal, 1), 1);
    close(locked[0]);
    {
        gLockRefusedSignal = waiting[1];
        FileSystemCallsOverride calls;
        calls.Calls().FcntlLock = &FcntlLockTellingOfARefusal;
        EXPECT_TRUE(SetRegString(0, "s", "mine", "3"));
    }
    // A save that never found the lock held lets the peer go all the same.
    if (gLockRefusedSignal >= 0) {
        close(gLockRefusedSignal);
        gLockRefusedSignal = -1;
        ADD_FAILURE() << "the save never found the side file's lock held";
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ResetConfigurationForTesting();
    EXPECT_EQ(ReadRegString("s", "start"), "1");
    EXPECT_EQ(ReadRegString("s", "theirs"), "2");
    EXPECT_EQ(ReadRegString("s", "mine"), "3");
}

// A peer that stopped while it held the side file's lock must not block
// this process for ever: the save waits a while, then fails and says why.
TEST_F(Registry, ASaveGivesUpOnASideFileLockThatIsNotReleased) {
    WriteWholeFile(m_client, "[s]\nstart = 1\n");
    EXPECT_EQ(ReadRegString("s", "start"), "1");
    int locked[2];
    int done[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(done), 0);
    std::string client = m_client;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(done[1]);
        int fd = open((client + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) _exit(1);
        if (write(locked[1], "l", 1) != 1) _exit(1);
        char c = 0;
        // Holds the lock until the parent is done (or gone).
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    close(locked[1]);
    close(done[0]);
    char signal = 0;
    ASSERT_EQ(read(locked[0], &signal, 1), 1);
    close(locked[0]);
    SideFileLockWaitOverride wait(std::chrono::milliseconds(50));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SetRegString(0, "s", "mine", "3"));
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("ConfigurationLockTimeoutError"), std::string::npos) << error;
    EXPECT_NE(error.find(m_client + ".lock"), std::string::npos) << error;
    // Reads go on meanwhile.
    EXPECT_EQ(ReadRegString("s", "mine"), "3");
    EXPECT_EQ(ReadWholeFile(m_client), "[s]\nstart = 1\n");
    close(done[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Once the peer let go, the next save writes the change.
    ASSERT_TRUE(SetRegString(0, "s", "other", "4"));
    ResetConfigurationForTesting();
    EXPECT_EQ(ReadRegString("s", "mine"), "3");
}

// A save killed at any moment leaves the old file or the new one, whole.
TEST_F(Registry, ASaveKilledAtAnyMomentLeavesAWholeFile) {
    constexpr int cRounds = 6;
    for (int round = 0; round < cRounds; ++round) {
        SCOPED_TRACE(round);
        WriteWholeFile(m_client, "");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ResetConfigurationForTesting();
            for (unsigned n = 0;; ++n) {
                // The payload and the count must always agree.
                std::string payload(50000 + n % 7 * 1000, static_cast<char>('a' + n % 26));
                SetRegString(0, "s", "payload", payload.c_str());
                SetRegUint32(0, "s", "n", n, false);
                if (n == 0 && write(ready[1], "r", 1) != 1) _exit(1);
            }
        }
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1);
        close(ready[0]);
        // The pause only spreads the kills over the saves' phases; nothing
        // waits on it, and any moment must leave a whole file.
        usleep(5000 + round * 4000);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        // The file parses, holds both keys, and they agree: it was saved
        // after the payload of n, or after the payload of n + 1.
        std::string text = ReadWholeFile(m_client);
        OwnedDictionary d(ini_parse(ConstData(text)));
        const char* payload = dictionary_get(d.get(), "s:payload");
        const char* n = dictionary_get(d.get(), "s:n");
        ASSERT_NE(payload, nullptr);
        ASSERT_NE(n, nullptr);
        auto payloadOf = [](unsigned k) { return std::string(50000 + k % 7 * 1000, static_cast<char>('a' + k % 26)); };
        unsigned count = static_cast<unsigned>(std::stoul(n));
        EXPECT_TRUE(payload == payloadOf(count) || payload == payloadOf(count + 1)) << count;
        // And Python's reader agrees that it is one whole file.
        testsupport::ProcessResult python = testsupport::RunPython("oracles/ini_format.py", {"read", m_client});
        EXPECT_EQ(python.exitCode, 0);
    }
}

}  // namespace
