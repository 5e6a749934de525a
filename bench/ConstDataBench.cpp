// Span search over a large buffer: the building block of line and header scans.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ByteCounter.h"
#include "foundation/bytes/ConstData.h"

static void BM_ContainsAtEnd(benchmark::State& state) {
    std::string haystack(1 << 20, 'a');
    haystack += "needle";
    for (auto _ : state) benchmark::DoNotOptimize(ConstData(haystack).Contains(ConstData("needle")));
    ReportBytes(state, haystack.size());
}
BENCHMARK(BM_ContainsAtEnd);
