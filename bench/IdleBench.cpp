// The idle agent beside an idle cf-execd (Debian's cfengine3), measured the
// same way in the same run: both are started in the foreground, left to
// settle, then sampled once a second for the measurement period. Reported:
// CPU time of all threads over the period as a share of one core (from the
// scheduler's own run time, /proc/<pid>/task/*/schedstat), the wakeups
// (voluntary context switches of all threads) per second, and the largest
// resident set and private dirty memory seen (MB). The agent is measured
// twice in the same run, beside the same cf-execd: on the machine's own
// process file system, and in a PID namespace of its own (unshare), where
// the process table sees only the agent. Not a CI benchmark: the real
// measurement is ten minutes long; bench/idle_world.sh makes the world the
// agent runs in and prints the command for ZIV_IDLE_AGENT.
//
//   ZIV_IDLE_AGENT      the shell command that runs "ZIVClient -noservice"
//                       with its environment, registered against a test
//                       relay with nothing to do (e.g. the demo's world);
//                       required
//   ZIV_IDLE_AGENT_PIDNS the same for a second world (a second run of
//                       bench/idle_world.sh: two agents cannot share one
//                       storage), run in the PID namespace; without it that
//                       measurement is left out
//   ZIV_IDLE_SECONDS    the measurement period (default 600)
//   ZIV_IDLE_SETTLE     seconds left to settle before it (default 60)
//   ZIV_IDLE_CFEXECD    cf-execd's path (default /usr/bin/cf-execd)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <iterator>
#include <vector>
#include <dirent.h>

#include <benchmark/benchmark.h>

namespace {

// cf-execd's policy: nothing to do, and a schedule class that is never
// defined, so that it never starts cf-agent and only idles.
constexpr char cIdlePolicy[] =
    "body common control { bundlesequence => { \"main\" }; }\n"
    "bundle agent main { }\n"
    "body executor control {\n"
    "  splaytime => \"0\";\n"
    "  schedule => { \"ziv_never\" };\n"
    "  exec_command => \"/bin/true\";\n"
    "}\n";

long EnvironmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

// A command run through /bin/sh with exec, so that the pid is the program's;
// ended with SIGTERM and waited for when the object goes.
class Peer {
public:
    explicit Peer(const std::string& command) {
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork");
        if (m_pid == 0) {
            execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Peer() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running() const { return waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid;
};

// VmRSS in kB.
long ResidentKilobytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// The threads of the process.
std::vector<std::string> Tasks(pid_t pid) {
    std::vector<std::string> tasks;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* listing = opendir(dir.c_str());
    if (!listing) return tasks;
    while (const dirent* item = readdir(listing)) {
        if (item->d_name[0] != '.') tasks.push_back(dir + "/" + item->d_name);
    }
    closedir(listing);
    return tasks;
}

// Run time of all threads in nanoseconds (the scheduler's own count: tick
// sampling would charge a thread that wakes briefly at ticks whole ticks).
long long RunNanoseconds(pid_t pid) {
    long long total = 0;
    for (const std::string& task : Tasks(pid)) {
        std::ifstream file(task + "/schedstat");
        long long run = 0;
        if (file >> run) total += run;
    }
    return total;
}

// Voluntary context switches of all threads: each is a wait that ended.
long long Wakeups(pid_t pid) {
    long long total = 0;
    for (const std::string& task : Tasks(pid)) {
        std::ifstream file(task + "/status");
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::strtoll(line.c_str() + 24, nullptr, 10);
        }
    }
    return total;
}

// Private_Dirty of the whole process in kB.
long PrivateDirtyKilobytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("Private_Dirty:", 0) == 0) return std::strtol(line.c_str() + 14, nullptr, 10);
    }
    return 0;
}

// The only child of pid (unshare's, which runs the agent in the namespace).
pid_t OnlyChild(pid_t pid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        if (file >> child && child > 0) return child;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pid;
}

struct Sample {
    pid_t pid = 0;
    long long runAtStart = 0;
    long long runAtEnd = 0;
    long long wakeupsAtStart = 0;
    long long wakeupsAtEnd = 0;
    long peakKilobytes = 0;
    long peakDirtyKilobytes = 0;

    void Begin() {
        runAtStart = RunNanoseconds(pid);
        wakeupsAtStart = Wakeups(pid);
    }
    void Look() {
        peakKilobytes = std::max(peakKilobytes, ResidentKilobytes(pid));
        peakDirtyKilobytes = std::max(peakDirtyKilobytes, PrivateDirtyKilobytes(pid));
    }
    void End() {
        runAtEnd = RunNanoseconds(pid);
        wakeupsAtEnd = Wakeups(pid);
    }
    void Report(benchmark::State& state, const std::string& prefix, double elapsed) const {
        state.counters[prefix + "_cpu_percent"] = 100.0 * static_cast<double>(runAtEnd - runAtStart) / 1e9 / elapsed;
        state.counters[prefix + "_wakeups_per_s"] = static_cast<double>(wakeupsAtEnd - wakeupsAtStart) / elapsed;
        state.counters[prefix + "_rss_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
        state.counters[prefix + "_private_dirty_MB"] = static_cast<double>(peakDirtyKilobytes) / 1024.0;
    }
};

void IdleAgentBesideCfExecd(benchmark::State& state) {
    const char* agentCommand = std::getenv("ZIV_IDLE_AGENT");
    if (!agentCommand || !*agentCommand) {
        state.SkipWithError("ZIV_IDLE_AGENT names no agent command");
        return;
    }
    const long seconds = EnvironmentNumber("ZIV_IDLE_SECONDS", 600);
    const long settle = EnvironmentNumber("ZIV_IDLE_SETTLE", 60);
    const char* cfExecd = std::getenv("ZIV_IDLE_CFEXECD");
    char work[] = "/tmp/ziv-idle-XXXXXX";
    if (!mkdtemp(work)) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::string policy = std::string(work) + "/promises.cf";
    std::ofstream(policy) << cIdlePolicy;

    for (auto _ : state) {
        Peer peer(std::string(cfExecd ? cfExecd : "/usr/bin/cf-execd") + " --no-fork --file '" + policy +
                  "' --with-runagent-socket no >/dev/null 2>&1");
        Peer agent(agentCommand);
        // The same agent, alone in a PID namespace with its own /proc.
        const char* aloneCommand = std::getenv("ZIV_IDLE_AGENT_PIDNS");
        const bool withAlone = aloneCommand && *aloneCommand;
        // unshare waits for the agent as its only child.
        Peer alone(withAlone ? std::string("unshare --pid --fork --mount-proc sh -c \"exec ") + aloneCommand + "\""
                             : std::string("sleep infinity"));
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        Sample namespaced{withAlone ? OnlyChild(alone.Pid()) : alone.Pid()};
        if (!agent.Running() || !peer.Running() || !alone.Running()) {
            if (withAlone) kill(namespaced.pid, SIGTERM);
            state.SkipWithError("a peer ended before the measurement");
            return;
        }
        Sample ours{agent.Pid()};
        Sample theirs{peer.Pid()};
        for (Sample* sample : {&ours, &namespaced, &theirs}) sample->Begin();
        const auto start = std::chrono::steady_clock::now();
        for (long second = 0; second < seconds; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            for (Sample* sample : {&ours, &namespaced, &theirs}) sample->Look();
        }
        for (Sample* sample : {&ours, &namespaced, &theirs}) sample->End();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ours.Report(state, "agent", elapsed);
        if (withAlone) namespaced.Report(state, "agent_pidns", elapsed);
        // unshare does not pass SIGTERM on: its agent is ended first.
        if (withAlone) kill(namespaced.pid, SIGTERM);
        theirs.Report(state, "cfexecd", elapsed);
    }
    std::remove(policy.c_str());
    rmdir(work);
}

}  // namespace

BENCHMARK(IdleAgentBesideCfExecd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
