// The idle agent beside an idle cf-execd (Debian's cfengine3), measured the
// same way in the same run: both are started in the foreground, left to
// settle, then sampled once a second for the measurement period. Reported:
// CPU time of all threads over the period as a share of one core, and the
// largest resident set seen (MB). Not a CI benchmark: the real measurement
// is ten minutes long.
//
//   ZIV_IDLE_AGENT      the shell command that runs "ZIVClient -noservice"
//                       with its environment, registered against a test
//                       relay with nothing to do (e.g. the demo's world);
//                       required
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

// The user and system time of every thread of the process, in clock ticks.
long long CpuTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t end = stat.rfind(')');
    if (end == std::string::npos) throw std::runtime_error("the peer has ended");
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are 14 and 15.
    for (int number = 3; number < 14; ++number) fields >> field;
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return user + system;
}

// VmRSS in kB.
long ResidentKilobytes(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

struct Sample {
    long long ticksAtStart = 0;
    long long ticksAtEnd = 0;
    long peakKilobytes = 0;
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
        Peer agent(agentCommand);
        Peer peer(std::string(cfExecd ? cfExecd : "/usr/bin/cf-execd") + " --no-fork --file '" + policy +
                  "' --with-runagent-socket no >/dev/null 2>&1");
        std::this_thread::sleep_for(std::chrono::seconds(settle));
        if (!agent.Running() || !peer.Running()) {
            state.SkipWithError("a peer ended before the measurement");
            return;
        }
        Sample ours{CpuTicks(agent.Pid())};
        Sample theirs{CpuTicks(peer.Pid())};
        const auto start = std::chrono::steady_clock::now();
        for (long second = 0; second < seconds; ++second) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ours.peakKilobytes = std::max(ours.peakKilobytes, ResidentKilobytes(agent.Pid()));
            theirs.peakKilobytes = std::max(theirs.peakKilobytes, ResidentKilobytes(peer.Pid()));
        }
        ours.ticksAtEnd = CpuTicks(agent.Pid());
        theirs.ticksAtEnd = CpuTicks(peer.Pid());
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
        auto percent = [&](const Sample& sample) {
            return 100.0 * static_cast<double>(sample.ticksAtEnd - sample.ticksAtStart) / ticksPerSecond / elapsed;
        };
        state.counters["agent_cpu_percent"] = percent(ours);
        state.counters["agent_rss_MB"] = static_cast<double>(ours.peakKilobytes) / 1024.0;
        state.counters["cfexecd_cpu_percent"] = percent(theirs);
        state.counters["cfexecd_rss_MB"] = static_cast<double>(theirs.peakKilobytes) / 1024.0;
    }
    std::remove(policy.c_str());
    rmdir(work);
}

}  // namespace

BENCHMARK(IdleAgentBesideCfExecd)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
