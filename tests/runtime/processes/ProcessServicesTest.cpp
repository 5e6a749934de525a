#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/processes/BufferMaster.h"
#include "runtime/processes/ChangeWatcher.h"
#include "runtime/processes/ComputerName.h"
#include "runtime/processes/MemoryFullError.h"
#include "runtime/unix/UnixDescriptors.h"
#include "runtime/unix/UnixProcessRecord.h"
#include "runtime/unix/UnixUserAccounting.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteWholeFile;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// ---- descriptors ------------------------------------------------------------

// Opens descriptors above the standard three (one far above the others) and
// runs close in a child; the child's exit code says what it saw: 0 when 0-2
// stayed open and every other one was closed.
int CloseInChild(void (*close)(int)) {
    int a = open("/dev/null", O_RDONLY);
    int b = open("/dev/null", O_RDONLY);
    int far = dup2(a, 200);
    int code = testsupport::RunInChild([&]() -> int {
        close(3);
        for (int fd = 0; fd <= 2; ++fd) {
            if (!IsOpen(fd)) return 10 + fd;
        }
        for (int fd : {a, b, far}) {
            if (IsOpen(fd) || errno != EBADF) return 20;
        }
        return 0;
    });
    ::close(a);
    ::close(b);
    ::close(far);
    return code;
}

TEST(Descriptors, ClosingLeavesTheStandardThree) {
    EXPECT_EQ(CloseInChild([](int first) { CloseFileDescriptors(first); }), 0);
    EXPECT_EQ(CloseInChild([](int first) { UnixPlatform::CloseListedFileDescriptors(first); }), 0);
}

TEST(Descriptors, NothingBelowTheFirstIsClosed) {
    int a = open("/dev/null", O_RDONLY);
    int b = dup2(a, 150);
    int code = testsupport::RunInChild([&]() -> int {
        CloseFileDescriptors(b);
        if (!IsOpen(a)) return 1;
        if (IsOpen(b)) return 2;
        UnixPlatform::CloseListedFileDescriptors(a + 1);
        if (!IsOpen(a)) return 3;
        CloseFileDescriptors(-5);
        return IsOpen(0) ? 4 : 0;
    });
    EXPECT_EQ(code, 0);
    close(a);
    close(b);
}

// The agent forks while its other threads allocate; the child must get to
// exec with only async-signal-safe calls. Many children of a busy process
// each close their descriptors and end; none may hang.
TEST(Descriptors, ClosingInChildrenOfABusyThreadedProcess) {
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        while (!stop.load()) {
            std::vector<std::string> texts(64, std::string(100, 'x'));
            texts.clear();
        }
    });
    int extra = open("/dev/null", O_RDONLY);
    for (int i = 0; i < 20; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CloseFileDescriptors(3);
            _exit(fcntl(extra, F_GETFD) == -1 && fcntl(2, F_GETFD) != -1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << i;
    }
    close(extra);
    stop = true;
    busy.join();
}

// ---- user accounting ------------------------------------------------------

struct Record {
    short type;
    const char* line;
    const char* user;
    const char* id;
    int32_t seconds;
};

// A user-accounting file written through the C library's own writer.
class Accounting : public testing::Test {
protected:
    void SetUp() override {
        m_file = m_dir / "utmp";
        WriteWholeFile(m_file, "");
        m_sockets = m_dir / "x11";
        mkdir(m_sockets.c_str(), 0755);
        WriteWholeFile(m_sockets + "/X0", "");
        UnixPlatform::SetUserAccountingFile(m_file.c_str());
        UnixPlatform::SetXSocketDirectory(m_sockets.c_str());
        UnixPlatform::SetConsoleLine(nullptr);
    }
    void TearDown() override {
        UnixPlatform::SetUserAccountingFile(nullptr);
        UnixPlatform::SetXSocketDirectory(nullptr);
        UnixPlatform::SetConsoleLine(nullptr);
    }

    void Write(const std::vector<Record>& records) {
        ASSERT_EQ(utmpname(m_file.c_str()), 0);
        setutent();
        for (const Record& r : records) {
            struct utmp entry = {};
            entry.ut_type = r.type;
            std::strncpy(entry.ut_line, r.line, sizeof entry.ut_line);
            std::strncpy(entry.ut_user, r.user, sizeof entry.ut_user);
            std::strncpy(entry.ut_id, r.id, sizeof entry.ut_id);
            entry.ut_tv.tv_sec = r.seconds;
            ASSERT_NE(pututline(&entry), nullptr) << std::strerror(errno);
        }
        endutent();
    }

    TempDir m_dir;
    std::string m_file;
    std::string m_sockets;
};

TEST_F(Accounting, ConsoleUserIsTheFirstUserOfTheConsoleLine) {
    Write({{BOOT_TIME, "~", "reboot", "~~", 1700000000},
           {USER_PROCESS, "tty1", "alice", "1", 1700000100},
           {DEAD_PROCESS, ":0", "ghost", "2", 1700000150},
           {USER_PROCESS, ":0", "averyveryverylongusername", "3", 1700000200},
           {USER_PROCESS, ":0", "later", "4", 1700000300}});
    char user[UnixPlatform::cConsoleUserSize];
    char line[13];
    ASSERT_TRUE(GetLocalUserOnConsole(user, sizeof user, line, sizeof line));
    EXPECT_STREQ(user, "averyveryverylongusername") << "the whole name, never cut to 8 bytes";
    EXPECT_STREQ(line, ":0");
    EXPECT_TRUE(GetLocalUserOnConsole(user, 26, nullptr, 0)) << "exactly the name and its NUL";
    EXPECT_FALSE(GetLocalUserOnConsole(user, 25, nullptr, 0)) << "a cut name would be another user";

    struct Refused {
        uint32_t userSize;
        bool withLine;
        uint32_t lineSize;
    };
    const Refused refused[] = {{8, false, 0}, {0, false, 0}, {33, true, 12}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.userSize);
        EXPECT_FALSE(GetLocalUserOnConsole(user, r.userSize, r.withLine ? line : nullptr, r.lineSize));
    }
    EXPECT_FALSE(GetLocalUserOnConsole(nullptr, 33, nullptr, 0));

    UnixPlatform::SetConsoleLine("tty1");
    ASSERT_TRUE(GetLocalUserOnConsole(user, 9, nullptr, 0));
    EXPECT_STREQ(user, "alice");
    UnixPlatform::SetConsoleLine("console");
    EXPECT_FALSE(GetLocalUserOnConsole(user, sizeof user, nullptr, 0));
}

TEST_F(Accounting, NoConsoleUserWithoutAnXServer) {
    Write({{USER_PROCESS, ":0", "bob", "1", 1700000200}});
    char user[UnixPlatform::cConsoleUserSize];
    ASSERT_TRUE(GetLocalUserOnConsole(user, sizeof user, nullptr, 0));
    unlink((m_sockets + "/X0").c_str());
    WriteWholeFile(m_sockets + "/X1", "");
    EXPECT_FALSE(GetXServerActive());
    EXPECT_FALSE(GetLocalUserOnConsole(user, sizeof user, nullptr, 0));
}

TEST_F(Accounting, XServerTestLooksForDisplayZero) {
    struct Row {
        const char* entry;
        bool active;
    };
    const Row rows[] = {{"X0", true}, {"X01", true}, {"X1", false}, {"x0", false}, {".X0-lock", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        TempDir sockets;
        WriteWholeFile(sockets / row.entry, "");
        UnixPlatform::SetXSocketDirectory(sockets.Path().c_str());
        EXPECT_EQ(GetXServerActive(), row.active);
    }
    UnixPlatform::SetXSocketDirectory((m_dir / "missing").c_str());
    EXPECT_FALSE(GetXServerActive());
}

TEST_F(Accounting, BootTime) {
    Write({{USER_PROCESS, "tty1", "alice", "1", 1700000100}, {BOOT_TIME, "~", "reboot", "~~", 1700000000}});
    EXPECT_EQ(BootSecondsSince1970(), 1700000000);
}

TEST_F(Accounting, BootTimeWithoutABootRecordIsTheEarliestPastRecord) {
    int32_t future = static_cast<int32_t>(time(nullptr) + 100000);
    Write({{USER_PROCESS, "tty1", "alice", "1", 1700000100},
           {USER_PROCESS, "tty2", "zed", "2", future},
           {DEAD_PROCESS, "tty3", "", "3", 1600000000},
           {USER_PROCESS, "tty4", "nobody", "4", 0}});
    EXPECT_EQ(BootSecondsSince1970(), 1600000000);
}

TEST_F(Accounting, BootTimeOfNoRecordsIsZero) {
    EXPECT_EQ(BootSecondsSince1970(), 0);
    UnixPlatform::SetUserAccountingFile((m_dir / "missing").c_str());
    EXPECT_EQ(BootSecondsSince1970(), 0);
    char user[UnixPlatform::cConsoleUserSize];
    EXPECT_FALSE(GetLocalUserOnConsole(user, sizeof user, nullptr, 0));
}

// ---- process records --------------------------------------------------------

std::string StatLine(const std::string& name, uint64_t startTicks) {
    std::string line = "4242 (" + name + ") S 1 4242 4242 0 -1 4194560 100 0 0 0 3 1 0 0 20 0 1 0 ";
    line += std::to_string(startTicks);
    line += " 12345 67 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0\n";
    return line;
}

TEST(ProcessRecords, ParsesNameAndStartTime) {
    struct Row {
        std::string text;
        bool ok;
        const char* name;
        int64_t startSeconds;
    };
    const Row rows[] = {
        {StatLine("bash", 250), true, "bash", 1000 + 2},
        {StatLine("a) (b", 100), true, "a) (b", 1000 + 1},
        {StatLine("", 0), true, "", 1000},
        {StatLine("with space", 99), true, "with space", 1000},
        {StatLine(std::string(63, 'n'), 0), true, nullptr, 1000},
        {StatLine(std::string(64, 'n'), 0), false, nullptr, 0},
        {"4242 (bash) S 1 2 3\n", false, nullptr, 0},
        {"4242 bash S 1\n", false, nullptr, 0},
        {"4242 (bash) S 1 4242 4242 0 -1 4194560 100 0 0 0 3 1 0 0 20 0 1 0 x12 5\n", false, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        UnixPlatform::ProcessRecord record;
        bool ok = UnixPlatform::ParseProcessStat(row.text.data(), static_cast<uint32_t>(row.text.size()), 1000,
                                                 100, record);
        EXPECT_EQ(ok, row.ok);
        if (!ok) continue;
        if (row.name) {
            EXPECT_STREQ(record.name, row.name);
        }
        EXPECT_EQ(record.start, Instant(row.startSeconds * 1000000));
    }
}

TEST(ProcessRecords, ReadsTheKernelsRecordOfThisProcess) {
    int64_t boot = UnixPlatform::KernelBootSeconds(UnixPlatform::cProcRoot);
    auto oracle = testsupport::RunCommand("awk '/^btime/ {print $2}' /proc/stat");
    EXPECT_EQ(std::to_string(boot) + "\n", oracle.output);

    UnixPlatform::ProcessRecord record;
    ASSERT_TRUE(UnixPlatform::ReadProcessRecord(UnixPlatform::cProcRoot, static_cast<uint32_t>(getpid()), boot,
                                                record));
    std::string comm = testsupport::ReadWholeFile("/proc/self/comm");
    EXPECT_EQ(std::string(record.name) + "\n", comm);
    int64_t now = time(nullptr);
    EXPECT_LE(record.start.WholeSeconds(), now);
    EXPECT_GT(record.start.WholeSeconds(), now - 600) << "this test started a moment ago";

    EXPECT_FALSE(UnixPlatform::ReadProcessRecord(UnixPlatform::cProcRoot, 0, boot, record));
    EXPECT_EQ(UnixPlatform::KernelBootSeconds("/nonexistent"), 0);
}

// ---- small pieces -------------------------------------------------------------

TEST(ComputerNameTest, IsTheHostName) {
    auto oracle = testsupport::RunCommand("uname -n");
    EXPECT_EQ(std::string(ComputerName().Get().CString()) + "\n", oracle.output);
}

TEST(BufferMasterTest, ShiftOutDropsTheFront) {
    struct Row {
        uint32_t n;
        const char* left;
    };
    const Row rows[] = {{0, "abcdef"}, {2, "cdef"}, {5, "f"}, {6, ""}, {100, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        byte space[16];
        BufferMaster buffer{Data(space, sizeof space)};
        buffer << ConstData("abcdef");
        buffer.ShiftOut(row.n);
        EXPECT_EQ(MakeString(buffer.Content()), row.left);
        EXPECT_EQ(buffer.UnusedLength(), sizeof space - std::strlen(row.left));
    }
}

TEST(ChangeWatcherTest, ReportsEveryCheckAsAPossibleChange) {
    ChangeWatcher watcher;
    watcher.Init();
    watcher.StartWatching();
    EXPECT_TRUE(watcher.SystemChanged());
    watcher.ForceChange();
    watcher.TimeChanged();
    EXPECT_FALSE(watcher.IsNonFileSystemChange()) << "no watch is ever held on this platform";
    watcher.Reset();
    EXPECT_TRUE(watcher.SystemChanged());
}

TEST(MemoryFull, TheHandlerThrowsMemoryFullError) {
    std::new_handler previous = std::get_new_handler();
    SetNewHandler();
    std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);
    try {
        handler();
        ADD_FAILURE() << "the handler returned";
    } catch (const MemoryFullError& error) {
        EXPECT_EQ(error.Value(), 0u);
        EXPECT_STREQ(error.what(), std::bad_alloc().what());
    }
    std::set_new_handler(previous);
}

}  // namespace
