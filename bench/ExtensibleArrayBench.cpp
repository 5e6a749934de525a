// Growing storage without moving elements: appends to an ExtensibleArray
// beside std::vector, and word lookups in a TokenTable.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/containers/ExtensibleArray.h"
#include "foundation/containers/TokenTable.h"

// Measures appends of 64-bit integers to two growing containers at the same three sizes, and
// separately the cost of finding words in a small fixed table. Each append iteration starts from
// an empty container, so growth and release are part of the time. Reading element count - 1 keeps
// the work alive and needs a count of at least 1.
static void BM_ExtensibleArrayAppend(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        ExtensibleArray<uint64_t, 16> array;
        for (uint32_t i = 0; i < count; ++i) array.Append(i);
        benchmark::DoNotOptimize(array[count - 1]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_ExtensibleArrayAppend)->Arg(16)->Arg(1024)->Arg(65536);

static void BM_VectorAppend(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<uint64_t> vector;
        for (uint32_t i = 0; i < count; ++i) vector.push_back(i);
        benchmark::DoNotOptimize(vector[count - 1]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_VectorAppend)->Arg(16)->Arg(1024)->Arg(65536);

static void BM_TokenTableLookup(benchmark::State& state) {
    static const TokenTableAssociation<uint32_t> rows[] = {
        {"accept", 1},        {"authorization", 2}, {"connection", 3}, {"content-length", 4},
        {"content-type", 5},  {"date", 6},          {"host", 7},       {"location", 8},
        {"proxy-connection", 9}, {"range", 10},     {"server", 11},    {"user-agent", 12},
        {nullptr, 0},
    };
    const TokenTable<uint32_t> table(rows);
    const char* words[] = {"content-type", "host", "x-unknown", "range"};
    uint32_t i = 0;
    // The mask cycles through the four words, and as "x-unknown" is in no row, one look-up in four
    // is a miss. The counter may wrap freely, since 2^32 is a multiple of 4.
    for (auto _ : state) benchmark::DoNotOptimize(table[words[i++ & 3]]);
}
BENCHMARK(BM_TokenTableLookup);
