// Numbers to text and back: settings, headers, file names and log lines make
// and read them all the time.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/ByteCounter.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/Numeral.h"

static void BM_NumeralDecimal64(benchmark::State& state) {
    uint64_t value = 18446744073709551557u;
    for (auto _ : state) {
        Numeral n(value);
        benchmark::DoNotOptimize(n.Text().Length());
        value -= 12345;
    }
}
BENCHMARK(BM_NumeralDecimal64);

static void BM_MakeAsciiHexNumeral64(benchmark::State& state) {
    uint64_t value = 0x0123456789abcdefu;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeAsciiHexNumeral64(value, 16).Length());
        value += 0x1111;
    }
}
BENCHMARK(BM_MakeAsciiHexNumeral64);

static void BM_ReadAsciiDecimalNumeral64(benchmark::State& state) {
    const ConstData text("18446744073709551615");
    for (auto _ : state) benchmark::DoNotOptimize(ReadAsciiDecimalNumeral64(text));
    ReportBytes(state, text.Length());
}
BENCHMARK(BM_ReadAsciiDecimalNumeral64);

static void BM_CompareUppercase(benchmark::State& state) {
    const ConstData a("Content-Transfer-Encoding");
    const ConstData b("content-transfer-encodinG");
    for (auto _ : state) benchmark::DoNotOptimize(Ascii::CompareUppercase(a, b));
    ReportBytes(state, a.Length());
}
BENCHMARK(BM_CompareUppercase);
