// One refresh of the process table over this computer's process file system
// (every record read, counted and compared), and the parse of one process
// record alone. Then a refresh over a made-up process file system of 2,000
// distinctly named processes beside a plain scan of the same tree: the
// directory listed, each record read and its name and start time taken,
// the names counted in a hash map.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchClock.h"
#include "runtime/processes/ProcessTable.h"
#include "runtime/unix/UnixProcessRecord.h"

namespace {

void BM_RefreshOverProc(benchmark::State& state) {
    ProcessTable table;
    Instant now = Instant::Now();
    table.BeginLoop(now);
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.BeginLoop(now));
    }
    state.counters["processes"] = static_cast<double>(table.GetProcessCount());
}
BENCHMARK(BM_RefreshOverProc);

void BM_ParseProcessStat(benchmark::State& state) {
    const std::string line =
        "4242 (some program) S 1 4242 4242 0 -1 4194560 100 0 0 0 3 1 0 0 20 0 1 0 123456 12345 67 "
        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0\n";
    UnixPlatform::ProcessRecord record;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UnixPlatform::ParseProcessStat(line.data(), static_cast<uint32_t>(line.size()),
                                                                1700000000, 100, record));
    }
}
BENCHMARK(BM_ParseProcessStat);

void WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) std::abort();
}

// A process file system of that many processes with distinct names, on
// /dev/shm where there is one (the real one is in memory too); removed at
// exit.
class FakeProcessTree {
public:
    explicit FakeProcessTree(int processes) {
        struct stat status;
        std::string pattern = (stat("/dev/shm", &status) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/ProcessTableBench.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) std::abort();
        m_root = buffer.data();
        WriteWhole(m_root + "/stat", "cpu 1 2 3\nbtime 1700000000\n");
        for (int i = 0; i < processes; ++i) {
            std::string pid = std::to_string(100 + i);
            std::string directory = m_root + "/" + pid;
            mkdir(directory.c_str(), 0755);
            WriteWhole(directory + "/stat", pid + " (worker-" + std::to_string(i) +
                                                ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                                std::to_string(1000 + i) + " 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
            m_pids.push_back(pid);
        }
    }
    ~FakeProcessTree() {
        for (const std::string& pid : m_pids) {
            std::string directory = m_root + "/" + pid;
            unlink((directory + "/stat").c_str());
            rmdir(directory.c_str());
        }
        unlink((m_root + "/stat").c_str());
        rmdir(m_root.c_str());
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
    std::vector<std::string> m_pids;
};

constexpr int cFakeProcesses = 2000;

const FakeProcessTree& Tree() {
    static FakeProcessTree tree(cFakeProcesses);
    return tree;
}

Instant FixedClock() { return Instant(1700000100LL * 1000000); }

void BM_RefreshFakeTree(benchmark::State& state) {
    BenchClock fixed;
    fixed.now = &FixedClock;
    ClockOverride clock(fixed);
    ProcessTable table(Tree().Root().c_str());
    Instant now = FixedClock();
    table.BeginLoop(now);
    for (auto _ : state) benchmark::DoNotOptimize(table.BeginLoop(now));
    if (table.GetProcessCount() != cFakeProcesses) state.SkipWithError("the table missed processes");
    state.counters["processes"] = static_cast<double>(table.GetProcessCount());
}
BENCHMARK(BM_RefreshFakeTree);

// The peer: what any program that counts the running processes by name does.
void BM_PlainScanFakeTree(benchmark::State& state) {
    const std::string& root = Tree().Root();
    std::unordered_map<std::string, uint32_t> counts;
    uint64_t startSum = 0;
    for (auto _ : state) {
        for (auto& entry : counts) entry.second = 0;
        DIR* directory = opendir(root.c_str());
        if (!directory) std::abort();
        while (const struct dirent* item = readdir(directory)) {
            char* end = nullptr;
            unsigned long pid = std::strtoul(item->d_name, &end, 10);
            if (pid == 0 || *end != '\0') continue;
            std::string path = root + "/" + item->d_name + "/stat";
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            char buffer[1024];
            ssize_t length = read(fd, buffer, sizeof buffer - 1);
            close(fd);
            if (length <= 0) continue;
            buffer[length] = '\0';
            char* opening = std::strchr(buffer, '(');
            char* closing = std::strrchr(buffer, ')');
            if (!opening || !closing || closing < opening) continue;
            // The start time is field 22; the state, field 3, follows ") ".
            char* field = closing + 2;
            for (int skipped = 3; skipped < 22 && field; ++skipped) {
                field = std::strchr(field, ' ');
                if (field) ++field;
            }
            if (field) startSum += std::strtoull(field, nullptr, 10);
            ++counts[std::string(opening + 1, closing)];
        }
        closedir(directory);
        benchmark::DoNotOptimize(startSum);
    }
    if (counts.size() != cFakeProcesses) state.SkipWithError("the scan missed processes");
    state.counters["processes"] = static_cast<double>(counts.size());
}
BENCHMARK(BM_PlainScanFakeTree);

}  // namespace
