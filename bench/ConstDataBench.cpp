// Span search over a large buffer: the building block of line and header scans.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/ConstData.h"

static void BM_ContainsAtEnd(benchmark::State& state) {
    std::string haystack(1 << 20, 'a');
    haystack += "needle";
    for (auto _ : state) benchmark::DoNotOptimize(ConstData(haystack).Contains(ConstData("needle")));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(haystack.size()));
}
BENCHMARK(BM_ContainsAtEnd);
