// The client log beside its honest peer: 100,000 entries through
// Log::MakeEntry into the day file, against the same entry lines written
// with one write(2) each into a file of the same directory. The log must run
// at no less than half the peer's speed. Both start every run on a missing
// file; the size limit is set above what a run writes, so neither rotates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench/ScratchStorage.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/logs/Log.h"

namespace {

constexpr int cLines = 100000;
constexpr char cText[] = "GatherAction command received.  Version up to date, gathering skipped.";

void ReportLines(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * cLines);
}

void WritePerLine(benchmark::State& state) {
    ScratchStorage scratch("logbench");
    if (!scratch.Ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::string path = scratch.Directory() + "/peer.log";
    const std::string line = std::string("   ") + cText + "\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            state.SkipWithError("open");
            return;
        }
        for (int i = 0; i < cLines; ++i) {
            if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                state.SkipWithError("write");
                break;
            }
        }
        close(fd);
    }
    ReportLines(state);
}
BENCHMARK(WritePerLine)->Unit(benchmark::kMillisecond);

void LogMakeEntry(benchmark::State& state) {
    ScratchStorage scratch("logbench");
    if (!scratch.Ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    SetSettingValueNumeric("_ZIVClient_Log_MaxSize", 1u << 30);
    const std::string path = LogDate(0).PathLocation().FullPathName();
    for (auto _ : state) {
        state.PauseTiming();
        Log::Close();
        unlink(path.c_str());
        state.ResumeTiming();
        for (int i = 0; i < cLines; ++i) Log::MakeEntry(cText);
    }
    // A log that failed would lose its entries quietly.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || status.st_size < static_cast<off_t>(cLines * (sizeof cText + 4))) {
        state.SkipWithError("the day file does not hold the entries");
    }
    ReportLines(state);
}
BENCHMARK(LogMakeEntry)->Unit(benchmark::kMillisecond);

}  // namespace
