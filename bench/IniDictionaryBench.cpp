// The configuration table at the size of a busy agent's file: a thousand
// dated settings. Reading it, writing it back, and the lookups that every
// setting read makes (a linear scan that compares hashes first).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ByteCounter.h"
#include "runtime/configuration/IniDictionary.h"

namespace {

constexpr int cSettings = 1000;

std::string SettingSection(int i) {
    return "Software\\Tavrel\\VornixClient\\Settings\\Client\\_ZIVClient_Area_Setting" + std::to_string(i);
}

OwnedDictionary BusyTable() {
    OwnedDictionary d(dictionary_new(0));
    for (int i = 0; i < cSettings; ++i) {
        std::string section = SettingSection(i);
        ini_add_entry(d.get(), section.c_str(), nullptr, nullptr);
        ini_add_entry(d.get(), section.c_str(), "value", std::to_string(i * 37).c_str());
        ini_add_entry(d.get(), section.c_str(), "effective date", "Tue, 15 Dec 2026 13:59:36 +0000");
    }
    return d;
}

void BM_WriteTable(benchmark::State& state) {
    OwnedDictionary d = BusyTable();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = ini_dump_text(d.get());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    ReportBytes(state, bytes);
}
BENCHMARK(BM_WriteTable);

void BM_ReadTable(benchmark::State& state) {
    std::string text = ini_dump_text(BusyTable().get());
    for (auto _ : state) {
        OwnedDictionary read(ini_parse(ConstData(text)));
        benchmark::DoNotOptimize(read.get());
    }
    ReportBytes(state, text.size());
}
BENCHMARK(BM_ReadTable);

void BM_LookUpLastSetting(benchmark::State& state) {
    OwnedDictionary d = BusyTable();
    std::string key = SettingSection(cSettings - 1) + ":VALUE";
    for (auto _ : state) benchmark::DoNotOptimize(dictionary_get(d.get(), key.c_str()));
}
BENCHMARK(BM_LookUpLastSetting);

}  // namespace
