// The process table read by difference against the full walk of every
// record, over the same real process file system while its processes
// change: children started and ended, named again with prctl and by exec, a
// number used again by a new process, a zombie. The test runs in a PID
// namespace of its own (with its own mount of the process file system), so
// that only its own children come and go between the two tables' refreshes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/processes/KnownProcesses.h"
#include "runtime/processes/MeasureLogger.h"
#include "runtime/processes/ProcessTable.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;

constexpr int64_t cSecond = 1000000;
// What the namespace's first process writes when it cannot make its own
// process file system (no privilege for namespaces or mounts).
constexpr char cSkipped[] = "skipped: ";

SimulatedClock gClock;

// Every start and stop a table reports, as text.
class RecordingLogger : public MeasureLogger {
public:
    void RecordEventApp(LogMeasureEventType kind, const Instant& time, uint32_t count, const ConstData&,
                        const ConstData& path, const Instant&) override {
        text << (kind == LogMeasureEventType::AppStart ? "start " : "stop ") << MakeString(path) << " " << count
             << " at " << time.Microseconds() << "; ";
    }
    void SampleTimeStamp(const Instant& time) override { text << "sample " << time.Microseconds() << "; "; }

    std::string Take() {
        std::string taken = text.str();
        text.str("");
        return taken;
    }

    std::ostringstream text;
};

std::string Describe(const ProcessTable& table) {
    std::ostringstream text;
    text << "generation " << table.GetGeneration() << "; ";
    for (uint32_t i = 0; i < table.GetProcessCount(); ++i) {
        const ProcessEntry& entry = table.GetProcessEntry(i);
        text << "[" << MakeString(entry.name.AsConstData()) << " running " << entry.running << " first "
             << entry.firstStart.Microseconds() << " last " << entry.lastStart.Microseconds() << " seen "
             << entry.lastSeen.Microseconds() << "] ";
    }
    return text.str();
}

// A child that waits for commands on a pipe: a new name (prctl), exec of
// /bin/sleep, or an exit. Each command is acknowledged once done (an exec by
// the exec itself, which closes the acknowledging pipe).
class Child {
public:
    Child() {
        int commands[2];
        int acks[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(acks, O_CLOEXEC) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(commands[1]);
            close(acks[0]);
            Serve(commands[0], acks[1]);
        }
        close(commands[0]);
        close(acks[1]);
        m_commands = commands[1];
        m_acks = acks[0];
    }
    ~Child() {
        close(m_commands);
        close(m_acks);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Rename(const std::string& name) { return Send("n" + name); }
    bool ExecSleep() { return Send("e"); }
    // Ends the child and leaves it a zombie until Reap.
    bool Exit() { return Send("x"); }
    void Reap() { waitpid(m_pid, nullptr, 0); }

private:
    [[noreturn]] static void Serve(int commands, int acks) {
        char command[64];
        for (;;) {
            ssize_t got = read(commands, command, sizeof command - 1);
            if (got <= 0) _exit(0);
            command[got] = '\0';
            if (command[0] == 'n') prctl(PR_SET_NAME, command + 1, 0, 0, 0);
            if (command[0] == 'e') execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            if (command[0] == 'x') _exit(0);
            if (write(acks, "k", 1) != 1) _exit(1);
        }
    }

    bool Send(const std::string& command) {
        if (write(m_commands, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return false;
        char ack = 0;
        // An exec or an exit closes the acknowledging pipe: read gives 0.
        return read(m_acks, &ack, 1) >= 0;
    }

    pid_t m_pid = -1;
    int m_commands = -1;
    int m_acks = -1;
};

// Waits (briefly) until the process's short name is name.
bool WaitForName(const std::string& proc, pid_t pid, const std::string& name) {
    for (int i = 0; i < 2000; ++i) {
        if (ReadWholeFile(proc + "/" + std::to_string(pid) + "/comm") == name + "\n") return true;
        usleep(1000);
    }
    return false;
}

// Waits (briefly) until the process is a zombie.
bool WaitForZombie(const std::string& proc, pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        std::string stat = ReadWholeFile(proc + "/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        if (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0) return true;
        usleep(1000);
    }
    return false;
}

// The next process made in this namespace gets pid.
bool NextPid(const std::string& proc, pid_t pid) {
    int fd = open((proc + "/sys/kernel/ns_last_pid").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text = std::to_string(pid - 1);
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// Both tables refreshed at the same moment; every difference as text.
class Comparison {
public:
    explicit Comparison(const std::string& proc)
        : m_oracle(proc.c_str(), KnownProcesses::Reading::cFullWalk),
          m_table(proc.c_str(), KnownProcesses::Reading::cByDifference) {
        m_oracle.SetMeasureLogger(&m_oracleLog);
        m_table.SetMeasureLogger(&m_tableLog);
    }

    void Refresh(const std::string& step) {
        gClock.SetNow(gClock.Now() + TimeInterval::Seconds(2));
        Instant serverTime = gClock.Now() + TimeInterval::Seconds(7);
        bool oracleChanged = m_oracle.BeginLoop(serverTime);
        bool tableChanged = m_table.BeginLoop(serverTime);
        std::string oracle = Describe(m_oracle);
        std::string table = Describe(m_table);
        std::string oracleLog = m_oracleLog.Take();
        std::string tableLog = m_tableLog.Take();
        if (oracleChanged != tableChanged) differences << step << ": changed " << tableChanged << " not " << oracleChanged << "\n";
        if (oracle != table) differences << step << ": table " << table << "\nnot " << oracle << "\n";
        if (oracleLog != tableLog) differences << step << ": records " << tableLog << "\nnot " << oracleLog << "\n";
        if (table.find(m_expected) == std::string::npos && !m_expected.empty())
            differences << step << ": no " << m_expected << " in " << table << "\n";
        m_expected.clear();
    }
    // The next refresh's table must show text (so that a step that did not
    // happen is not taken for agreement).
    void Expect(const std::string& text) { m_expected = text; }

    std::ostringstream differences;

private:
    RecordingLogger m_oracleLog;
    RecordingLogger m_tableLog;
    ProcessTable m_oracle;
    ProcessTable m_table;
    std::string m_expected;
};

// The steps, run as the first process of a new PID namespace; what went
// wrong as text, empty when the tables always agreed.
std::string RunSteps(const std::string& proc) {
    ClockOverride clockOverride{gClock};
    gClock.SetNow(Instant(1800000000 * cSecond));
    KnownProcesses probe(proc.c_str(), KnownProcesses::Reading::cByDifference);
    if (!probe.ByDifference()) return "the namespace's process file system is not taken for one";
    Comparison compare(proc);
    compare.Refresh("alone");

    Child alpha;
    Child beta;
    Child gamma;
    if (!alpha.Rename("alpha") || !beta.Rename("beta") || !gamma.Rename("beta")) return "children not started";
    compare.Expect("[beta running 2");
    compare.Refresh("three children");
    compare.Refresh("nothing changed");

    if (!beta.Rename("renamed")) return "no rename";
    compare.Expect("[renamed running 1");
    compare.Refresh("renamed by prctl");

    if (!gamma.ExecSleep() || !WaitForName(proc, gamma.Pid(), "sleep")) return "no exec";
    compare.Expect("[sleep running 1");
    compare.Refresh("renamed by exec");

    // alpha's number, used again by a new process between two refreshes.
    pid_t reused = alpha.Pid();
    alpha.Exit();
    alpha.Reap();
    if (!NextPid(proc, reused)) return "ns_last_pid not writable";
    Child delta;
    if (delta.Pid() != reused) return "the number was not used again";
    if (!delta.Rename("delta")) return "no rename of the new process";
    compare.Expect("[alpha running 0");
    compare.Refresh("number used again");

    // The same number again, now with the ended process's own name.
    delta.Exit();
    delta.Reap();
    if (!NextPid(proc, reused)) return "ns_last_pid not writable";
    Child alphaAgain;
    if (alphaAgain.Pid() != reused || !alphaAgain.Rename("alpha")) return "the number was not used again";
    compare.Expect("[alpha running 1");
    compare.Refresh("number used again by the same name");

    if (!beta.Exit() || !WaitForZombie(proc, beta.Pid())) return "no zombie";
    compare.Expect("[renamed running 1");
    compare.Refresh("zombie");
    beta.Reap();
    compare.Expect("[renamed running 0");
    compare.Refresh("reaped");

    // A burst of short lives between two refreshes.
    for (int i = 0; i < 20; ++i) {
        Child brief;
        brief.Rename("brief" + std::to_string(i % 3));
        if (i % 2 == 0) continue;
        brief.Exit();
        brief.Reap();
    }
    compare.Refresh("burst");
    kill(gamma.Pid(), SIGKILL);
    gamma.Reap();
    compare.Expect("[sleep running 0");
    compare.Refresh("killed");
    alphaAgain.Exit();
    alphaAgain.Reap();
    compare.Refresh("all ended");
    return compare.differences.str();
}

// Runs the steps in a new PID and mount namespace and returns their text.
std::string InNamespace() {
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0) return "no pipe";
    pid_t outer = fork();
    if (outer == 0) {
        close(result[0]);
        auto report = [&](const std::string& text) {
            if (write(result[1], text.data(), text.size()) < 0) _exit(2);
            _exit(0);
        };
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) report(std::string(cSkipped) + std::strerror(errno));
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report(std::string(cSkipped) + std::strerror(errno));
        pid_t first = fork();
        if (first == 0) {
            std::string proc;
            {
                TempDir dir;
                proc = dir.Path() + "/proc";
                mkdir(proc.c_str(), 0755);
                if (mount("proc", proc.c_str(), "proc", 0, nullptr) != 0)
                    report(std::string(cSkipped) + std::strerror(errno));
                std::string text = RunSteps(proc);
                umount2(proc.c_str(), MNT_DETACH);
                rmdir(proc.c_str());
                if (write(result[1], text.data(), text.size()) < 0) _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(first, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    close(result[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(result[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    close(result[0]);
    int status = 0;
    waitpid(outer, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "the namespace's process failed";
    return text;
}

TEST(ProcessTableOracle, ByDifferenceEqualsTheFullWalkWhileProcessesChange) {
    std::string differences = InNamespace();
    if (differences.rfind(cSkipped, 0) == 0) GTEST_SKIP() << differences;
    EXPECT_EQ("", differences);
}

}  // namespace
