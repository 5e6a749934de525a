// From the end of the gather to the first report that covers the whole site,
// end to end with the real agent: the test relay (tests/relay/relay.py) on a
// free loopback port publishes an action site of N items whose guards are
// "true" (bench/large_site.py, ten content files of 1,000 items at 10,000),
// and "ZIVClient -noservice" registers, gathers it, evaluates it and reports.
// Timed from outside by the wall clock, polling every millisecond:
// - the gather's end: the relay's log of the last gather request (the
//   download of the site's archive) before the client log's "Successful
//   Synchronization with KesSite" line appears (log_gather_to_report_s
//   counts from that line instead: the log's writing is part of it);
// - the first full report: the relay's log of the report post after which
//   the reports so far carry a relevance line ("+<id>" or "-<id>") for
//   every one of the N items.
// FirstReport/<N>/<interval>: interval 15 is the agent's own minimum report
// interval (its default, so the figure is what a site sees); interval 0
// ("_ZIVClient_Report_MinimumInterval" 0 in the configuration) lets every
// report go as soon as there is one, so the figure follows the evaluation
// (and the many posts). Either way the wall time is the pacing's: the agent
// evaluates at its idle budget (WorkIdle 10 ms of work per 490 ms), so it is
// some fifty times the CPU the evaluation takes, and at interval 15 the last
// report waits for its slot; the CPU counters show a change first.
// The iteration time is gather to full report; counters give the agent's
// start to the gather's end, the agent's CPU time (user and system of every
// thread, /proc/PID/stat) at the full report and after the gather, and the
// reports posted up to it. The CPU column is this program's own (polling).
//
// Environment:
//   ZIV_FIRST_REPORT_BUILD  the build directory holding ZIVClient and
//                           lib/libEngine.so (default: this benchmark's build)
//   ZIV_FIRST_REPORT_ITEMS  the site sizes, comma-separated (default 100;
//                           the figures are taken at 1000,10000)
//   ZIV_FIRST_REPORT_TIMEOUT seconds the agent may take to report (300)
//   ZIV_FIRST_REPORT_GUARD  every item's relevance clause (default "true"),
//                           e.g. exists process "ZIVClient" for a site whose
//                           guards ask the process table (named in the label)
// The build's ZIVClient runs as it is when the root.key and root.pem of its
// trust anchor lie beside the anchor's DER file (as scripts/demo makes it);
// otherwise tests/demo/anchored_client.sh links a copy of it with an anchor
// of its own, once per run of this program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/PeerProcess.h"
#include "support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int cRelayStartMilliseconds = 300000;
constexpr auto cPollInterval = std::chrono::milliseconds(1);
constexpr int cAgentStopMilliseconds = 15000;
constexpr int cDefaultItems = 100;
constexpr long cDefaultTimeoutSeconds = 300;
constexpr int cAgentMinimumReportInterval = 15;
const char* const cGatheredLine = "Successful Synchronization with KesSite";
const char* const cReportPath = "/cgi-bin/quellport/PostResults.exe";

std::string Environment(const char* name, const std::string& otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

std::string BuildDirectory() { return Environment("ZIV_FIRST_REPORT_BUILD", ZIV_TEST_BINARY_DIR); }

std::string Guard() { return Environment("ZIV_FIRST_REPORT_GUARD", "true"); }

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// User and system CPU seconds of the process, every thread (its own and
// reaped ones) counted.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    // State is field 3 of the whole line; utime and stime are 14 and 15.
    unsigned long long utime = 0, stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stoull(field);
        if (number == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The trust anchor's directory (root.key, root.pem) and the agent to run: the
// build's own when its anchor's key lies beside it, else an anchored copy.
struct AnchoredAgent {
    std::string anchor;
    std::string client;
};

AnchoredAgent MakeAgent(const std::string& build, const std::string& work) {
    const testsupport::ProcessResult made = testsupport::RunCommand(
        "bash " + testsupport::ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) + "/demo/anchored_client.sh") + " " +
        testsupport::ShellQuote(build) + " " + testsupport::ShellQuote(work) + " 2>&1");
    std::istringstream lines(made.output);
    AnchoredAgent agent;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("ANCHOR ", 0) == 0) agent.anchor = line.substr(7);
        if (line.rfind("CLIENT ", 0) == 0) agent.client = line.substr(7);
    }
    if (made.exitCode != 0 || agent.anchor.empty() || agent.client.empty())
        throw std::runtime_error("no agent with a trust anchor in " + build + ": " + made.output);
    return agent;
}

// Made once per run of the program (an anchored copy is linked once), in a
// directory that goes when the program ends.
const AnchoredAgent& TheAgent() {
    static const testsupport::TempDir directory;
    static const AnchoredAgent agent = MakeAgent(BuildDirectory(), directory.Path());
    return agent;
}

// "ZIVClient -noservice" in a process group of its own, its output in a
// file; ended with SIGTERM (SIGKILL after cAgentStopMilliseconds) and reaped
// when the object goes, also when the benchmark fails.
class AgentProcess {
public:
    AgentProcess(const std::string& client, const std::string& work) {
        m_pid = fork();
        if (m_pid < 0) throw std::runtime_error("fork failed");
        if (m_pid == 0) {
            setpgid(0, 0);
            const int out = open((work + "/client.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || chdir(work.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(out, 2);
            close(out);
            setenv("ZIVClientConfigPath", (work + "/etc/client.cfg").c_str(), 1);
            setenv("ZIVClientActionMastheadPath", (work + "/etc/actionsite.avtm").c_str(), 1);
            setenv("LANG", "C.UTF-8", 1);
            execl(client.c_str(), client.c_str(), "-noservice", static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(m_pid, m_pid);
    }
    ~AgentProcess() {
        if (Running()) {
            kill(m_pid, SIGTERM);
            const auto deadline = Clock::now() + std::chrono::milliseconds(cAgentStopMilliseconds);
            while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(-m_pid, SIGKILL);
        if (!m_reaped) waitpid(m_pid, nullptr, 0);
    }
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running() {
        if (m_reaped) return false;
        m_reaped = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        return !m_reaped;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// Reads what was added to a file since the last call, whole lines only.
class LineFollower {
public:
    void SetPath(const std::string& path) { m_path = path; }
    const std::string& Path() const { return m_path; }
    std::vector<std::string> NewLines() {
        std::vector<std::string> lines;
        if (m_path.empty()) return lines;
        std::ifstream in(m_path, std::ios::binary);
        if (!in) return lines;
        in.seekg(static_cast<std::streamoff>(m_offset));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t start = 0;
        for (size_t end; (end = chunk.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(chunk.substr(start, end - start));
        m_offset += start;
        return lines;
    }

private:
    std::string m_path;
    size_t m_offset = 0;
};

// The item ids of the relevance lines ("+<id>", "-<id>") of the report's
// content blocks ("SiteType: Kestle").
void CollectReportedItems(const std::string& body, std::set<long>& items) {
    std::istringstream lines(body);
    std::string line;
    bool content = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "===") content = false;
        if (line == "SiteType: Kestle") content = true;
        if (!content || line.size() < 2 || (line[0] != '+' && line[0] != '-')) continue;
        if (line.find_first_not_of("0123456789", 1) != std::string::npos) continue;
        items.insert(std::stol(line.substr(1)));
    }
}

bool IsGatherRequest(const std::string& path) {
    return path.find("ZIVGatherMirror") != std::string::npos || path.rfind("/sites/actionsite", 0) == 0;
}

struct Figures {
    double startToGather = 0;
    double logGatherToReport = 0;
    double gatherToReport = 0;
    double cpuAtGather = 0;
    double cpuAtReport = 0;
    int reports = 0;
};

// One agent's run: a new world, the agent started, the figures taken.
Figures RunOnce(int items, int reportInterval) {
    testsupport::TempDir work;
    const std::string build = BuildDirectory();
    for (const char* dir : {"relay", "etc", "storage", "lib/Inspectors", "lib/Reference"})
        fs::create_directories(work / dir);
    const AnchoredAgent& agent = TheAgent();
    fs::create_symlink(build + "/lib/libEngine.so", work / "lib/libEngine.so");

    const int port = testsupport::FreeLoopbackPort();
    const int listenPort = testsupport::FreeLoopbackPort();
    std::vector<std::string> site = {ZIV_PYTHON, std::string(ZIV_SOURCE_DIR) + "/bench/large_site.py",
                                     "--port", std::to_string(port), "--items", std::to_string(items),
                                     "--relay-config", work / "relay.json", "--client-config", work / "etc/client.cfg",
                                     "--storage", work / "storage", "--lib", work / "lib",
                                     "--events", work / "events.log", "--listen-port", std::to_string(listenPort)};
    site.push_back("--guard");
    site.push_back(Guard());
    if (reportInterval != cAgentMinimumReportInterval) {
        site.push_back("--report-interval");
        site.push_back(std::to_string(reportInterval));
    }
    std::string command;
    for (const std::string& arg : site) command += testsupport::ShellQuote(arg) + " ";
    const testsupport::ProcessResult written = testsupport::RunCommand(command + "2>&1");
    if (written.exitCode != 0) throw std::runtime_error("large_site.py failed: " + written.output);

    testsupport::PeerProcess relay({ZIV_PYTHON, std::string(ZIV_TEST_SOURCE_DIR) + "/relay/relay.py", "--work",
                                    work / "relay", "--config", work / "relay.json", "--port", std::to_string(port),
                                    "--root", agent.anchor},
                                   true, 0, cRelayStartMilliseconds);
    fs::copy_file(work / "relay/www/mastheads/actionsite.avtm", work / "etc/actionsite.avtm");

    const long timeout = std::strtol(Environment("ZIV_FIRST_REPORT_TIMEOUT", "0").c_str(), nullptr, 10);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(timeout > 0 ? timeout : cDefaultTimeoutSeconds);
    AgentProcess client(agent.client, work.Path());
    const std::string logs = work / "storage/__ZIVData/__Global/Logs";
    LineFollower clientLog, relayLog;
    relayLog.SetPath(work / "relay/requests.log");
    std::set<long> reported;
    Figures figures;
    Clock::time_point gathered{}, lastGatherRequest{};
    bool haveGathered = false;
    for (;;) {
        if (Clock::now() > deadline) throw std::runtime_error("no full report within the timeout");
        if (!client.Running()) throw std::runtime_error("the agent ended: " + testsupport::ReadWholeFile(work / "client.out"));
        std::this_thread::sleep_for(cPollInterval);
        const auto now = Clock::now();
        if (clientLog.Path().empty() && fs::is_directory(logs))
            for (const auto& day : fs::directory_iterator(logs))
                if (day.path().extension() == ".log") clientLog.SetPath(day.path());
        for (const std::string& line : clientLog.NewLines())
            if (!haveGathered && line.find(cGatheredLine) != std::string::npos) {
                haveGathered = true;
                gathered = now;
            }
        for (const std::string& line : relayLog.NewLines()) {
            const std::string path = line.substr(0, line.find('\t'));
            if (!haveGathered && IsGatherRequest(path)) {
                lastGatherRequest = now;
                figures.cpuAtGather = ProcessCpuSeconds(client.Pid());
            }
            if (path != cReportPath) continue;
            ++figures.reports;
            CollectReportedItems(testsupport::ReadWholeFile(work / ("relay/reports/" + std::to_string(figures.reports) + ".body")),
                                 reported);
        }
        if (haveGathered && reported.size() >= static_cast<size_t>(items)) {
            if (lastGatherRequest == Clock::time_point{}) throw std::runtime_error("the relay logged no gather request");
            figures.cpuAtReport = ProcessCpuSeconds(client.Pid());
            figures.gatherToReport = Seconds(now - lastGatherRequest);
            figures.logGatherToReport = Seconds(now - gathered);
            figures.startToGather = Seconds(lastGatherRequest - start);
            return figures;
        }
    }
}

void FirstReport(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const int interval = static_cast<int>(state.range(1));
    Figures figures;
    for (auto _ : state) {
        try {
            figures = RunOnce(items, interval);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        state.SetIterationTime(figures.gatherToReport);
    }
    if (Guard() != "true") state.SetLabel("guard: " + Guard());
    state.counters["start_to_gather_s"] = figures.startToGather;
    state.counters["log_gather_to_report_s"] = figures.logGatherToReport;
    state.counters["agent_cpu_s"] = figures.cpuAtReport;
    state.counters["agent_cpu_after_gather_s"] = figures.cpuAtReport - figures.cpuAtGather;
    state.counters["reports"] = figures.reports;
}

// The site sizes of ZIV_FIRST_REPORT_ITEMS, each at the agent's own report
// interval and at none.
[[maybe_unused]] const bool gRegistered = [] {
    std::istringstream sizes(Environment("ZIV_FIRST_REPORT_ITEMS", std::to_string(cDefaultItems)));
    std::string size;
    while (std::getline(sizes, size, ','))
        for (int interval : {cAgentMinimumReportInterval, 0})
            benchmark::RegisterBenchmark("FirstReport", FirstReport)
                ->Args({std::stol(size), interval})
                ->ArgNames({"items", "report_interval"})
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
