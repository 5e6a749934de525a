// One application's usage query through a 10 MB measure log, as the engine's
// usage questions make it (the process table driving the agent's measure
// logger from the log's start to the range's end), beside the tests'
// Python reference reader of the same log making the same query. Goal: the
// logger at least 5 times the reference's speed. The log stays in the page
// cache, so both measure the reading, not the disk.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/CommandOutput.h"
#include "bench/ScratchStorage.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/processes/ProcessTable.h"

namespace {

constexpr uint32_t cLogBytes = 10000000;
constexpr char cApplication[] = "editor";
// The table's refresh time: the range's end.
constexpr int64_t cRefreshSeconds = 1800000000;
constexpr char cUsageSetting[] = "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_UsageManager_EnableAppUsage";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The generated log and a process table with usage events on over an empty
// process file system, made once for both benchmarks.
class UsageLog {
public:
    UsageLog() : m_storage("ziv-measure-bench-") {
        const std::string directory = m_storage.Directory();
        m_log = directory + "/measure.log";
        CommandOutput("python3 " ZIV_SOURCE_DIR "/tests/reporting/usage/measure_log_writer.py " + Quoted(m_log) +
                      " 11 " + std::to_string(cLogBytes));
        if (!SetRegString(0, cUsageSetting, "value", "1")) throw std::runtime_error("cannot switch usage events on");
        m_table = std::make_unique<ProcessTable>((directory + "/noproc").c_str());
        m_table->RefreshConfigurationStatistics(FileLocation());
        m_table->BeginLoop(Instant(cRefreshSeconds * 1000000));
        m_expectedEvents = Reference();
    }

    // Every event of one query; a new logger each time, as after a restart.
    uint64_t Query() {
        const std::string directory = m_storage.Directory();
        ClientMeasureLogger logger(FileLocation(m_log.c_str()), FileLocation((directory + "/measure.tmp").c_str()),
                                   FileLocation((directory + "/measure.tim").c_str()), 300, *m_table);
        m_table->SetMeasureLogger(&logger);
        MeasureLoggerStream stream;
        uint64_t events = 0;
        while (m_table->FindAppEvent(cApplication, sizeof cApplication - 1, stream)) ++events;
        m_table->SetMeasureLogger(nullptr);
        return events;
    }
    // The reference reader's count of the same query's events.
    uint64_t Reference() const {
        const std::string lines = CommandOutput("python3 " ZIV_SOURCE_DIR "/tests/reporting/usage/measure_events.py " +
                                                Quoted(m_log) + " " + cApplication + " 0 0 " +
                                                std::to_string(cRefreshSeconds) + " | wc -l");
        return std::stoull(lines);
    }
    uint64_t ExpectedEvents() const { return m_expectedEvents; }

private:
    ScratchStorage m_storage;
    std::string m_log;
    std::unique_ptr<ProcessTable> m_table;
    uint64_t m_expectedEvents = 0;
};

UsageLog& TheLog() {
    static UsageLog log;
    return log;
}

void BM_FindAppEventThroughTheLog(benchmark::State& state) {
    UsageLog& log = TheLog();
    for (auto _ : state) {
        if (log.Query() != log.ExpectedEvents()) {
            state.SkipWithError("the logger's events differ from the reference's");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cLogBytes);
    state.counters["events"] = static_cast<double>(log.ExpectedEvents());
}
BENCHMARK(BM_FindAppEventThroughTheLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PythonReferenceReader(benchmark::State& state) {
    UsageLog& log = TheLog();
    for (auto _ : state) {
        if (log.Reference() != log.ExpectedEvents()) {
            state.SkipWithError("the reference's count changed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cLogBytes);
}
BENCHMARK(BM_PythonReferenceReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
