// Taking one content file out at the front of a content index of 10^6
// records (the side-lining or merging of that file), beside one memmove of
// the whole index's bytes: the removal must cost about one move of the
// records behind the file. Each iteration takes the front file out and
// enters its records again at the end, so the index keeps its size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cRecords = 1000000;
constexpr uint32_t cRecordsPerFile = 1000;
constexpr uint32_t cFiles = cRecords / cRecordsPerFile;

void Enter(AdviceList& index, MessageFile& file) {
    file.SetFileMissing(false);
    const uint32_t first = index.StartFile(file);
    for (uint32_t i = 0; i < cRecordsPerFile; ++i) {
        const uint32_t at = first + i;
        index.AdviceStart(file, at, {i * 100ul, i * 100ul + 99}, at, false, true, false, cUnevaluatedFingerprint,
                          false, false, static_cast<unsigned long long>(at), false, false, true);
    }
}

struct IndexOfAMillion {
    IndexOfAMillion() : site("Bench", "http://relay.example/bench") {
        for (uint32_t f = 0; f < cFiles; ++f) {
            files.push_back(std::make_unique<MessageFile>(&site, "/nonexistent/bench.zkm"));
            Enter(AdviceList::TheAdviceList(), *files.back());
        }
    }
    ~IndexOfAMillion() { AdviceList::ReleaseAll(); }
    Site site;
    std::vector<std::unique_ptr<MessageFile>> files;
};

void BM_ProblematicFrontFile(benchmark::State& state) {
    IndexOfAMillion built;
    AdviceList& index = AdviceList::TheAdviceList();
    uint32_t front = 0;
    for (auto _ : state) {
        MessageFile& file = *built.files[front];
        index.Problematic(file, true);
        state.PauseTiming();
        Enter(index, file);
        front = (front + 1) % cFiles;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(index[0].Id());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (cRecords - cRecordsPerFile) *
                            static_cast<int64_t>(sizeof(MessageLocation)));
}
BENCHMARK(BM_ProblematicFrontFile)->Unit(benchmark::kMillisecond);

// The peer: one memmove of the same records' bytes, one file's worth down.
void BM_MemmoveOfTheIndex(benchmark::State& state) {
    const size_t record = sizeof(MessageLocation);
    std::vector<unsigned char> bytes(static_cast<size_t>(cRecords) * record, 1);
    for (auto _ : state) {
        std::memmove(bytes.data(), bytes.data() + cRecordsPerFile * record, (cRecords - cRecordsPerFile) * record);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (cRecords - cRecordsPerFile) *
                            static_cast<int64_t>(record));
}
BENCHMARK(BM_MemmoveOfTheIndex)->Unit(benchmark::kMillisecond);

}  // namespace
