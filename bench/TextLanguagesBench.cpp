// The small text languages on typical values: a mail date, an interval and a
// many-part version, read from text (the lexer and parser allocate nothing).
#include <benchmark/benchmark.h>

#include "foundation/languages/IntervalText.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/languages/TextToTime.h"

static void BM_TextToTime(benchmark::State& state) {
    ConstData text("Mon, 15 Jan 2024 10:30:45 +0100");
    for (auto _ : state) benchmark::DoNotOptimize(TextToTime(text));
}
BENCHMARK(BM_TextToTime);

static void BM_TextToInterval(benchmark::State& state) {
    ConstData text("2 days, 01:30:00.250");
    for (auto _ : state) benchmark::DoNotOptimize(TextToInterval(text));
}
BENCHMARK(BM_TextToInterval);

static void BM_TextToManyVersion(benchmark::State& state) {
    ConstData text("12,0,4294967295,7,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    for (auto _ : state) benchmark::DoNotOptimize(TextToManyVersion(text));
}
BENCHMARK(BM_TextToManyVersion);
