// The agent program's entry: the "-noservice" scan, the detach (checked from
// outside through /proc, with a real terminal to lose), a fork that fails,
// the signal handlers and the executable's location.
#include "agent/ProcessEntry.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/containers/ScopeExit.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/storage/StoragePath.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::TempDir;

namespace {

// Where the test's stand-in for ClientMain reports, set before the fork.
std::string reportPath;
std::string reasonPath;

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Reports "pid exe" once to the report FIFO, then waits for a stop request
// and writes the stop reason's text to the reason file.
StopReason ReportAndWaitForStop(void*, Stringy&) {
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    int fifo = open(reportPath.c_str(), O_WRONLY);
    WriteAll(fifo, std::to_string(getpid()) + " " + StoragePath::GetExecutableLocation().FullPathName() + "\n");
    close(fifo);
    while (!ControlManager::The().GetStopRequest()) sigsuspend(&previous);
    testsupport::WriteWholeFile(reasonPath, ControlManager::The().GetStopReasonDescription());
    return 2;
}

// Reports "pid sid descriptors" through the report file and returns.
StopReason ReportForeground(void*, Stringy&) {
    std::string fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) fds += entry.path().filename().string() + ",";
    testsupport::WriteWholeFile(reportPath, std::to_string(getpid()) + " " + std::to_string(getsid(0)) + " " + fds);
    return 7;
}

// Reads from a non-blocking descriptor until its writer hangs up; false when
// nothing happens for 20 s (the child is stuck).
bool ReadUntilHangUp(int fd, std::string& text) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0) return false;
        char buffer[512];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return true;
        if (errno != EAGAIN && errno != EINTR) return false;
    }
}

// The fields of /proc/PID/stat after the command name: state, ppid, pgrp,
// session, tty_nr, ...
std::vector<std::string> StatFields(pid_t pid) {
    std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string RealPathOf(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    std::string text = resolved ? resolved : "";
    std::free(resolved);
    return text;
}

}  // namespace

TEST(ProcessEntryTest, NoServiceInAnyCaseAndPositionKeepsTheForeground) {
    struct Row {
        std::vector<const char*> argv;
        bool foreground;
    } rows[] = {
        {{"ZIVClient"}, false},
        {{"ZIVClient", "-noservice"}, true},
        {{"ZIVClient", "-NoService"}, true},
        {{"ZIVClient", "x", "-NOSERVICE", "y"}, true},
        {{"-noService"}, true},
        {{"ZIVClient", "-noservice", "-noservice"}, true},
        {{"ZIVClient", "noservice", "--noservice", "-noservicex", "-noservic"}, false},
        {{"ZIVClient", nullptr}, false},
        {{}, false},
    };
    for (const Row& row : rows) {
        std::string line;
        for (const char* arg : row.argv) line += std::string(arg ? arg : "(null)") + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(ForegroundRequested(static_cast<int>(row.argv.size()), row.argv.data()), row.foreground);
    }
}

// With the option the entry runs ClientMain in the same process, session and
// descriptors, and returns 0 whatever ClientMain answered.
TEST(ProcessEntryTest, ForegroundEntryRunsClientMainInPlaceAndReturnsZero) {
    TempDir dir;
    reportPath = dir / "report";
    int inherited[2];
    ASSERT_EQ(pipe(inherited), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char name[] = "ZIVClient";
        char option[] = "-NoSeRvIcE";
        char* argv[] = {name, option, nullptr};
        _exit(RunProcessEntry(2, argv, ReportForeground));
    }
    EXPECT_EQ(ExitStatus(child), 0);
    std::istringstream report(ReadWholeFile(reportPath));
    pid_t pid = 0;
    pid_t sid = 0;
    std::string fds;
    report >> pid >> sid >> fds;
    EXPECT_EQ(pid, child);
    EXPECT_EQ(sid, getsid(0));
    // The descriptors the test opened stay open.
    EXPECT_NE(fds.find("," + std::to_string(inherited[0]) + ","), std::string::npos) << fds;
    EXPECT_NE(fds.find("," + std::to_string(inherited[1]) + ","), std::string::npos) << fds;
    close(inherited[0]);
    close(inherited[1]);
}

// Without the option: the first parent exits with 0, the intermediate with
// 0, and the grandchild runs ClientMain in a new session (led by the
// intermediate, which has gone), without the terminal the first parent had,
// with only 0 to 2 open, all on /dev/null. A stop signal ends it with the
// service manager's reason and exit status 0.
TEST(ProcessEntryTest, DetachLeavesTheTerminalAndEveryDescriptor) {
    TempDir dir;
    reportPath = dir / "report";
    reasonPath = dir / "reason";
    ASSERT_EQ(mkfifo(reportPath.c_str(), 0600), 0);
    int fifo = open(reportPath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    ScopeExit closeFifo([&] { close(fifo); });

    // The orphans come to the test, so their statuses can be read.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ScopeExit noSubreaper([] { prctl(PR_SET_CHILD_SUBREAPER, 0); });

    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ScopeExit closeTerminal([&] { close(terminal); });
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::string terminalName = ptsname(terminal);

    int hold[2];      // the terminal's session stays while the test looks
    int firstExit[2]; // the first parent's pid and exit status
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(firstExit), 0);
    pid_t sessionLeader = fork();
    ASSERT_GE(sessionLeader, 0);
    if (sessionLeader == 0) {
        // A session with the terminal as its controlling terminal, as a shell
        // gives the programs it starts.
        close(hold[1]);
        close(firstExit[0]);
        setsid();
        int slave = open(terminalName.c_str(), O_RDWR);
        if (slave < 0 || tcgetsid(slave) != getpid()) _exit(90);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        pid_t first = fork();
        if (first == 0) {
            char name[] = "ZIVClient";
            char other[] = "-service";
            char* argv[] = {name, other, nullptr};
            _exit(RunProcessEntry(2, argv, ReportAndWaitForStop));
        }
        WriteAll(firstExit[1], std::to_string(first) + " " + std::to_string(ExitStatus(first)) + "\n");
        close(firstExit[1]);
        char byte;
        while (read(hold[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    close(hold[0]);
    close(firstExit[1]);
    ScopeExit endSession([&] {
        close(hold[1]);
        ExitStatus(sessionLeader);
    });

    std::string exitLine;
    ASSERT_TRUE(ReadUntilHangUp(firstExit[0], exitLine));
    close(firstExit[0]);
    pid_t first = 0;
    int firstStatus = -1;
    std::istringstream(exitLine) >> first >> firstStatus;
    EXPECT_EQ(firstStatus, 0);

    std::string report;
    ASSERT_TRUE(ReadUntilHangUp(fifo, report)) << "the grandchild never reported";
    pid_t grandchild = 0;
    std::string executable;
    std::istringstream(report) >> grandchild >> executable;
    ASSERT_GT(grandchild, 0);
    ScopeExit killGrandchild([&] { kill(grandchild, SIGKILL); });

    std::vector<std::string> stat = StatFields(grandchild);
    ASSERT_GE(stat.size(), 5u);
    pid_t session = std::stoi(stat[3]);
    EXPECT_NE(session, sessionLeader);
    EXPECT_NE(session, grandchild) << "a session leader could take a terminal again";
    EXPECT_NE(session, first);
    EXPECT_EQ(stat[4], "0") << "controlling terminal";
    EXPECT_EQ(testsupport::RunCommand("ps -o tty= -p " + std::to_string(grandchild)).output, "?\n");

    std::set<std::string> descriptors;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(grandchild) + "/fd")) {
        std::string name = entry.path().filename().string();
        // Run control's wake, made after the detach, is the agent's own.
        if (fs::read_symlink(entry.path()) == "anon_inode:[eventfd]") continue;
        descriptors.insert(name);
        EXPECT_EQ(fs::read_symlink(entry.path()), "/dev/null") << name;
    }
    EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));

    EXPECT_EQ(executable, RealPathOf("/proc/self/exe"));

    ASSERT_EQ(kill(grandchild, SIGTERM), 0);
    EXPECT_EQ(ExitStatus(grandchild), 0);
    killGrandchild.Release();
    EXPECT_EQ(ReadWholeFile(reasonPath), "Service manager stop request");

    // The intermediate, the session's leader, ended with 0 (reaped here).
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, 0), session);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

namespace {

int forkCalls = 0;
pid_t FailingFork() {
    ++forkCalls;
    errno = EAGAIN;
    return -1;
}
// The first fork "succeeds" as the child (the process goes on alone), the
// second fails.
pid_t SecondForkFails() {
    if (++forkCalls == 1) return 0;
    errno = EAGAIN;
    return -1;
}

}  // namespace

TEST(ProcessEntryTest, FailedForkGivesThePerrorLineAndStatusOne) {
    struct Row {
        const char* name;
        pid_t (*fork)();
    } rows[] = {{"first fork", FailingFork}, {"second fork", SecondForkFails}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        std::string errors = dir / "stderr";
        int status = testsupport::RunInChild([&] {
            int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 2);
            ProcessEntryCallsOverride restore;
            ProcessEntryCalls::The().Fork = row.fork;
            forkCalls = 0;
            DetachFromTerminal();
            return 50;  // only reached when the detach went on
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadWholeFile(errors), std::string("fork: ") + std::strerror(EAGAIN) + "\n");
    }
}

namespace {

// Saves the dispositions the handlers replace and puts them back.
class SavedDispositions {
public:
    SavedDispositions() {
        for (size_t i = 0; i < std::size(cSignals); ++i) sigaction(cSignals[i], nullptr, &m_saved[i]);
    }
    ~SavedDispositions() {
        for (size_t i = 0; i < std::size(cSignals); ++i) sigaction(cSignals[i], &m_saved[i], nullptr);
    }

private:
    static constexpr int cSignals[] = {SIGTERM, SIGINT, SIGPIPE, SIGALRM, SIGCHLD, SIGXFSZ};
    struct sigaction m_saved[std::size(cSignals)];
};

}  // namespace

// The first reason wins: a signal after another stop keeps that stop's
// reason, and SIGINT after SIGTERM keeps 15. Every stop raises the kill flag.
TEST(ProcessEntryTest, StopSignalsRequestReasonFifteenAndKeepTheFirstReason) {
    struct Row {
        const char* name;
        StopReason earlier;  // 0: none
        std::vector<int> signals;
        const char* description;
    } rows[] = {
        {"SIGTERM", 0, {SIGTERM}, "Service manager stop request"},
        {"SIGINT", 0, {SIGINT}, "Service manager stop request"},
        {"SIGTERM then SIGINT", 0, {SIGTERM, SIGINT}, "Service manager stop request"},
        {"reason 2 before SIGTERM", 2, {SIGTERM, SIGINT}, ControlManager::StopReasonDescription(2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The kill flag is process-wide and never cleared: a child of its own.
        int status = testsupport::RunInChild([&] {
            ControlManager control;
            SavedDispositions restore;
            InstallSignalHandlers(control);
            if (row.earlier) control.SetStopRequest(row.earlier);
            for (int signalNumber : row.signals) raise(signalNumber);
            if (!control.GetStopRequest()) return 10;
            if (!ThreadKiller::m_kill) return 11;
            if (std::strcmp(control.GetStopReasonDescription(), row.description) != 0) return 12;
            // 15 reads as 0, the agent's exit status for a service stop.
            if (control.GetStopReason() != (row.earlier ? row.earlier : 0)) return 13;
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

// The handlers stay installed: the second SIGPIPE, SIGALRM and SIGXFSZ are
// taken as quietly as the first, and a write to a closed pipe fails with
// EPIPE instead of ending the process.
TEST(ProcessEntryTest, PipeAlarmAndFileSizeSignalsLeaveTheProcessRunning) {
    int status = testsupport::RunInChild([] {
        ControlManager control;
        InstallSignalHandlers(control);
        for (int round = 0; round < 2; ++round) {
            raise(SIGALRM);
            raise(SIGXFSZ);
            int ends[2];
            if (pipe(ends) != 0) return 20;
            close(ends[0]);
            errno = 0;
            if (write(ends[1], "x", 1) != -1 || errno != EPIPE) return 21;
            close(ends[1]);
        }
        return control.GetStopRequest() ? 22 : 0;
    });
    EXPECT_EQ(status, 0);
}

// Children that end together raise one SIGCHLD (they are pending while the
// signal is blocked); that one call reaps them all.
TEST(ProcessEntryTest, OneChildSignalReapsChildrenThatEndTogether) {
    int status = testsupport::RunInChild([] {
        ControlManager control;
        InstallSignalHandlers(control);
        sigset_t child;
        sigset_t previous;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child, &previous);
        int release[2];
        if (pipe(release) != 0) return 30;
        std::vector<pid_t> children;
        for (int i = 0; i < 5; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                char byte;
                close(release[1]);
                _exit(read(release[0], &byte, 1) == 0 ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(release[1]);  // every child ends now
        for (pid_t pid : children) {
            siginfo_t info{};
            // Waits for the end without reaping, so all are zombies.
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) return 31;
        }
        errno = 1234;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (errno != 1234) return 32;  // the handler keeps errno
        for (pid_t pid : children) {
            if (waitpid(pid, nullptr, WNOHANG) != -1 || errno != ECHILD) return 33;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// The running program wins over argument zero; without the kernel's link a
// relative start is joined with the working directory and resolved through
// symbolic links; without the directory the bare text stays.
TEST(ProcessEntryTest, ExecutableLocationFromTheKernelOrFromARelativeStart) {
    TempDir dir;
    fs::create_directories(dir / "real/bin");
    testsupport::WriteWholeFile(dir / "real/bin/ZIVClient", "");
    fs::create_directory_symlink(dir / "real/bin", dir / "link");
    std::string resolvedProgram = RealPathOf(dir / "real/bin/ZIVClient");
    std::string directory = RealPathOf(dir.Path());

    struct Row {
        const char* name;
        const char* selfLink;
        std::string programName;
        std::optional<std::string> workingDirectory;
        std::string expected;
    } rows[] = {
        {"the kernel's link", "/proc/self/exe", "link/ZIVClient", directory, RealPathOf("/proc/self/exe")},
        {"relative start", "/nonexistent/exe", "link/ZIVClient", directory, resolvedProgram},
        {"relative start with dots", "/nonexistent/exe", "./link/./ZIVClient", directory, resolvedProgram},
        // ".." after a link is the link target's parent, as the kernel sees it.
        {"dots after a link", "/nonexistent/exe", "link/../bin/ZIVClient", directory, resolvedProgram},
        {"absolute start", "/nonexistent/exe", dir / "link/ZIVClient", std::nullopt, resolvedProgram},
        {"no working directory", "/nonexistent/exe", "link/ZIVClient", std::nullopt, "link/ZIVClient"},
        {"nothing resolves", "/nonexistent/exe", "gone/ZIVClient", directory, directory + "/gone/ZIVClient"},
        {"no name", "/nonexistent/exe", "", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileLocation location = ExecutableLocation(row.selfLink, row.programName.c_str(), row.workingDirectory);
        EXPECT_STREQ(location.FullPathName(), row.expected.c_str());
    }
    EXPECT_TRUE(ExecutableLocation("/nonexistent/exe", nullptr, directory).IsEmpty());
}

// A working directory longer than any fixed buffer is still read whole.
TEST(ProcessEntryTest, WorkingDirectoryOfAnyLength) {
    TempDir dir;
    std::string deep = RealPathOf(dir.Path());
    while (deep.size() < 1500) {
        deep += "/" + std::string(200, 'd');
        fs::create_directory(deep);
    }
    int status = testsupport::RunInChild([&] {
        if (chdir(deep.c_str()) != 0) return 40;
        std::optional<std::string> read = ReadWorkingDirectory();
        if (!read || *read != deep) return 41;
        if (rmdir(deep.c_str()) != 0) return 42;
        return ReadWorkingDirectory() ? 43 : 0;
    });
    EXPECT_EQ(status, 0);
}

// The detach as the kernel sees it (strace attached to the first parent),
// with the open-file limit raised as far as it goes: the first parent forks
// and exits, its child calls setsid and forks, and the grandchild opens
// /dev/null, puts it on 0 to 2 and closes the rest in one call instead of
// one close per possible descriptor.
TEST(ProcessEntryTest, DetachSystemCallsDoNotGrowWithTheOpenFileLimit) {
    TempDir dir;
    std::string trace = dir / "trace";
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(release[1]);
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        char byte;
        if (read(release[0], &byte, 1) != 1) _exit(60);
        DetachFromTerminal();
        _exit(0);
    }
    close(release[0]);
    ScopeExit endFirst([&] {
        close(release[1]);
        kill(first, SIGKILL);
    });
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    ASSERT_GE(files.rlim_max, 4096u) << "too low a limit to tell the two ways apart";

    // -ff: one file per process, trace.<pid>, so no call is split in two.
    FILE* strace = popen(("strace -ff -e trace=process,setsid,openat,dup2,close,close_range -o " +
                          testsupport::ShellQuote(trace) + " -p " + std::to_string(first) + " 2>&1")
                             .c_str(),
                         "r");
    ASSERT_NE(strace, nullptr);
    char line[256] = "";
    // strace says on standard error when it has attached.
    ASSERT_NE(fgets(line, sizeof line, strace), nullptr);
    ASSERT_NE(std::strstr(line, "attached"), nullptr) << line;
    ASSERT_EQ(write(release[1], "x", 1), 1);
    while (fgets(line, sizeof line, strace)) {
    }
    EXPECT_EQ(pclose(strace), 0);
    EXPECT_EQ(ExitStatus(first), 0);
    endFirst.Release();
    close(release[1]);

    // The calls of each process, by pid.
    std::map<pid_t, std::vector<std::string>> calls;
    std::string all;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with("trace.")) continue;
        pid_t pid = std::stoi(name.substr(6));
        std::istringstream lines(ReadWholeFile(entry.path()));
        for (std::string text; std::getline(lines, text);) {
            calls[pid].push_back(text);
            all += name + ": " + text + "\n";
        }
    }
    ASSERT_EQ(calls.size(), 3u) << all;
    auto spawned = [&](pid_t parent) {
        for (const std::string& call : calls[parent]) {
            std::smatch match;
            if (std::regex_search(call, match, std::regex("^(clone|clone3|fork|vfork)\\(.*= ([0-9]+)$")))
                return static_cast<pid_t>(std::stoi(match[2]));
        }
        return pid_t{0};
    };
    pid_t middle = spawned(first);
    ASSERT_NE(middle, 0) << all;
    pid_t grandchild = spawned(middle);
    ASSERT_NE(grandchild, 0) << all;
    auto count = [&](pid_t pid, const char* prefix) {
        size_t n = 0;
        for (const std::string& call : calls[pid]) n += call.starts_with(prefix);
        return n;
    };
    EXPECT_EQ(count(middle, "setsid()"), 1u);
    EXPECT_EQ(count(first, "setsid("), 0u);
    const std::vector<std::string>& last = calls[grandchild];
    std::string joined;
    for (const std::string& call : last) joined += call + "\n";
    // strace pads the calls to a column before " = ".
    EXPECT_TRUE(std::regex_search(joined, std::regex("openat\\(AT_FDCWD, \"/dev/null\", O_RDWR\\) *= ([0-9]+)\n"
                                                     "dup2\\(\\1, 0\\) *= 0\n"
                                                     "dup2\\(\\1, 1\\) *= 1\n"
                                                     "dup2\\(\\1, 2\\) *= 2\n")))
        << joined;
    EXPECT_LE(count(grandchild, "close"), 4u) << joined;
}
