// Event messages: an event above the configured detail must cost next to
// nothing (no text is built), against one that is written, which pays for an
// open, a status call, one write and a close per line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/logs/EMsg.h"

static void BM_SuppressedEvent(benchmark::State& state) {
    EMsg::ConfigureForTesting(1, EMsg::cDefaultMaxSize, "/nonexistent/emsg.log");
    for (auto _ : state) EMsg::EvaluationSuspend("actionsite", "Patches.zkm", 4096);
    EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, nullptr);
}
BENCHMARK(BM_SuppressedEvent);

static void BM_WrittenEvent(benchmark::State& state) {
    char directory[] = "/tmp/emsgbenchXXXXXX";
    if (!mkdtemp(directory)) {
        state.SkipWithError("no scratch directory");
        return;
    }
    const std::string file = std::string(directory) + "/emsg.log";
    EMsg::ConfigureForTesting(20, EMsg::cDefaultMaxSize, file.c_str());
    for (auto _ : state) EMsg::EvaluationSuspend("actionsite", "Patches.zkm", 4096);
    EMsg::ConfigureForTesting(0, EMsg::cDefaultMaxSize, nullptr);
    unlink(file.c_str());
    rmdir(directory);
}
BENCHMARK(BM_WrittenEvent);
