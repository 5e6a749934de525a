// One refresh of the process table over this computer's process file system
// (every record read, counted and compared), and the parse of one process
// record alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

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

}  // namespace
