// Background evaluation over a site of 10,000 content items (content files
// of 1,000) whose guards the engine answers at once ("true"), through the
// agent's own context:
// - FullPass/<items>: one pass of the walk (every file due, every guard
//   evaluated afresh) over 1,000 and 10,000 items, wall time and the
//   process's CPU time per pass, beside its physical reference on the same
//   bytes (ReaderAndGuardsReference/<items>): the bare content-file reader
//   (AdviceMaker over DigestReceiver) plus one guard test per item on a
//   GuardReceiver; "us_per_item" of the two tells the walk's overhead.
// - PassAtPriority/<p>: the wall time of one pass driven by the pacing
//   (EvaluationManager::Evaluate with its real sleeps) at priority 0, 1, 2.
// - CpuShare: 30 s of pacing at idle priority with WorkIdle 10 / SleepIdle
//   480; the process's CPU time (getrusage) over the wall time beside the
//   budget's share 10 / 490; "ratio" (share / budget) must not pass 1.1.
//   The slices, their mean wall time and the mean sleep after them are
//   counted too.
// - SideLinedPass/<files>/<items>: a pass over side-lined files, each one
//   top-level group that is not relevant with <items> leaves: the cost per
//   file does not grow with the items.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/ScratchStorage.h"
#include "evaluation/guards/GuardReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/pacing/EvaluationManager.h"
#include "evaluation/readers/AdviceMaker.h"
#include "evaluation/readers/DigestReceiver.h"
#include "evaluation/walk/AdvicePool.h"
#include "evaluation/walk/EasyBackgroundReceiver.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"

namespace {

using R = RawInspectorEvaluator;

constexpr int cItemsPerFile = 1000;
constexpr int cItems = 10 * cItemsPerFile;

void BindEngine() {
    static bool bound = R::LoadEngine(FileLocation(ZIV_ENGINE_LIBRARY), "libEngine.so");
    if (!bound) {
        std::fprintf(stderr, "cannot load %s\n", ZIV_ENGINE_LIBRARY);
        std::abort();
    }
}

std::string Leaf(int id, const char* clause) {
    return "--TOP\r\nContent-Type: text/plain\r\nX-Kestle-Id: " + std::to_string(id) + "\r\nX-Relevant-When: " +
           clause + "\r\n\r\nbody\r\n";
}

std::string FlatFile(int first, int count) {
    std::string text = "Content-Type: multipart/digest; boundary=TOP\r\n\r\n";
    for (int i = 0; i < count; ++i) text += Leaf(first + i, "true");
    return text + "--TOP--\r\n";
}

// One top-level group that is not relevant.
std::string GroupFile(int first, int count) {
    std::string inner;
    for (int i = 0; i < count; ++i)
        inner += "--G\r\nContent-Type: text/plain\r\nX-Kestle-Id: " + std::to_string(first + i) +
                 "\r\nX-Relevant-When: true\r\n\r\nbody\r\n";
    return "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\nContent-Type: multipart/digest; "
           "boundary=G\r\nX-Kestle-Id: " +
           std::to_string(first - 1) + "\r\nX-Relevant-When: false\r\n\r\n" + inner +
           "--G--\r\n--TOP--\r\n";
}

// A memory site with its content files, the pool and the index over them.
class BenchSite {
public:
    explicit BenchSite(const std::vector<std::string>& contents) : m_storage("ziv-background-bench-") {
        BindEngine();
        // As start-up does: the agent's context, then the pool over it.
        AdvicePool::Start(TavrelContext::The());
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation("B")))
                .FullPathName());
        std::filesystem::create_directories(StoragePath::GetGlobalLocation().FullPathName());
        m_site = std::make_unique<Site>("B", "http://relay.example/b");
        for (size_t i = 0; i < contents.size(); ++i) {
            const std::string path = m_storage.Directory() + "/f" + std::to_string(i) + ".zkm";
            std::FILE* out = std::fopen(path.c_str(), "wb");
            std::fwrite(contents[i].data(), 1, contents[i].size(), out);
            std::fclose(out);
            m_files.push_back(std::make_unique<MessageFile>(m_site.get(), FileLocation(path.c_str())));
            m_bytes += contents[i].size();
        }
        Pass();  // merges every file, then evaluates it
    }
    ~BenchSite() {
        AdvicePool::DestroyPool();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_files.clear();
        m_site.reset();
    }

    // One pass of the walk with an unbounded budget.
    void Pass() {
        AdvicePool& pool = AdvicePool::TheAdvicePool();
        EasyBackgroundReceiver::UpdateChangeTime();
        do {
            TimeInterval budget = TimeInterval::Seconds(3600), sleep;
            pool.DoBackgroundAdviceEvaluation(budget, sleep);
        } while (!pool.BackGroundAdviceEvaluationAtFirstSite());
    }
    // Every file due and every guard evaluated afresh at the next pass.
    void MakeDue() {
        for (auto& file : m_files) file->ResetEvaluationPeriod();
        AdviceList::TheAdviceList().InvalidateFingerprints();
    }
    std::vector<std::unique_ptr<MessageFile>>& Files() { return m_files; }
    size_t Bytes() const { return m_bytes; }

private:
    ScratchStorage m_storage;
    std::unique_ptr<Site> m_site;
    std::vector<std::unique_ptr<MessageFile>> m_files;
    size_t m_bytes = 0;
};

// The items in content files of cItemsPerFile (the last may hold fewer).
std::vector<std::string> FlatFiles(int items = cItems) {
    std::vector<std::string> contents;
    for (int first = 1; first <= items; first += cItemsPerFile)
        contents.push_back(FlatFile(first, std::min(cItemsPerFile, items + 1 - first)));
    return contents;
}

void FullPass(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    BenchSite site(FlatFiles(items));
    for (auto _ : state) {
        state.PauseTiming();
        site.MakeDue();
        state.ResumeTiming();
        site.Pass();
    }
    state.counters["us_per_item"] = benchmark::Counter(
        items * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(site.Bytes()));
}
// The CPU column is the whole process's CPU time per pass.
BENCHMARK(FullPass)->Arg(1000)->Arg(10000)->ArgName("items")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The reference: the same bytes through the bare reader and one fresh
// guard test per item, nothing else.
void ReaderAndGuardsReference(benchmark::State& state) {
    BindEngine();
    const int items = static_cast<int>(state.range(0));
    TavrelContext& context = TavrelContext::The();
    const std::vector<std::string> contents = FlatFiles(items);
    GuardReceiver guard(&context);
    const std::string clause = "true";
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& content : contents) {
            DigestReceiver digest;
            AdviceMaker maker(digest);
            maker.StartFile();
            maker.Receive(ConstData(reinterpret_cast<const byte*>(content.data()), static_cast<uint32_t>(content.size())));
            maker.EndFile();
            bytes += content.size();
        }
        for (int i = 0; i < items; ++i) {
            guard.Reset();
            guard.Start();
            guard.Receive(ConstData(reinterpret_cast<const byte*>(clause.data()), static_cast<uint32_t>(clause.size())));
            guard.ReceiveEnd();
            guard.Test();
            benchmark::DoNotOptimize(guard.Relevant());
        }
    }
    state.counters["us_per_item"] = benchmark::Counter(
        items * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(ReaderAndGuardsReference)->Arg(1000)->Arg(10000)->ArgName("items")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

double CpuSeconds() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the pacing loop of the service loop until a pass ended (or the time
// is up); returns the wall seconds.
double PacedRun(double maxSeconds, bool untilPassEnd) {
    const auto start = std::chrono::steady_clock::now();
    AdvicePool& pool = AdvicePool::TheAdvicePool();
    bool started = false;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= maxSeconds) return elapsed;
        if (EvaluationManager::PendingWork()) EvaluationManager::Evaluate();
        if (!pool.BackGroundAdviceEvaluationAtFirstSite()) started = true;
        if (untilPassEnd && started && pool.BackGroundAdviceEvaluationAtFirstSite()) return elapsed;
    }
}

void SetPriority(int priority) {
    EvaluationManager::The();
    if (priority == OptionsManager::cPriorityIdle)
        EvaluationManager::GoSlow();
    else
        EvaluationManager::GoFast();
    OptionsManager::The().SetPriority(priority);
    EvaluationManager::ForceChange();
}

void PassAtPriority(benchmark::State& state) {
    BenchSite site(FlatFiles());
    SetPriority(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        site.MakeDue();
        state.SetIterationTime(PacedRun(600, true));
    }
}
BENCHMARK(PassAtPriority)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// What the pacing did during the run: slices and their wall time, sleeps.
struct PacingTally {
    int slices = 0;
    double sliceSeconds = 0;
    double sliceCpuSeconds = 0;
    int sleeps = 0;
    double sleepSeconds = 0;
};
PacingTally gTally;

double CpuSeconds();

bool TalliedSlice(TimeInterval& budget, TimeInterval& engineSleep) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    const bool merged = AdvicePool::TheAdvicePool().DoBackgroundAdviceEvaluation(budget, engineSleep);
    gTally.sliceCpuSeconds += CpuSeconds() - cpu;
    ++gTally.slices;
    gTally.sliceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return merged;
}

// Every sleep of the process (run control's).
void TalliedSleep(uint32_t, double seconds) {
    ++gTally.sleeps;
    gTally.sleepSeconds += seconds;
}

void CpuShare(benchmark::State& state) {
    BenchSite site(FlatFiles());
    SetPriority(OptionsManager::cPriorityIdle);
    const double work = OptionsManager::The().GetWorkIdle();
    const double sleep = OptionsManager::The().GetSleepIdle();
    double share = 0;
    EvaluationManager::SetSliceRunner(&TalliedSlice);
    BenchClock tallying;
    tallying.slept = &TalliedSleep;
    ClockOverride clock(tallying);
    gTally = PacingTally();
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds();
        // Every file stays due: each pass start records a change.
        const double wall = PacedRun(30, false);
        share = (CpuSeconds() - cpuBefore) / wall;
        state.SetIterationTime(wall);
    }
    // The budget: WorkIdle of work per WorkIdle + SleepIdle. The pacing
    // sleeps (worked + 1) x SleepIdle / WorkIdle after each slice, so short
    // slices (a pass start, a pass's last file) and the process-table scans
    // paced by the CPU budget keep the share below it, never above.
    const double budget = work / (work + sleep);
    state.counters["cpu_share"] = share;
    state.counters["budget_share"] = budget;
    state.counters["ratio"] = share / budget;
    state.counters["not_above_budget_by_10pc"] = share <= 1.1 * budget ? 1 : 0;
    state.counters["slices"] = gTally.slices;
    state.counters["slice_ms"] = gTally.sliceSeconds * 1000 / std::max(gTally.slices, 1);
    state.counters["sleep_ms"] = gTally.sleepSeconds * 1000 / std::max(gTally.sleeps, 1);
    state.counters["sleeps"] = gTally.sleeps;
    // Below 1 when the machine is busy: the pacing sleeps by wall time.
    state.counters["slice_cpu_per_wall"] = gTally.sliceCpuSeconds / std::max(gTally.sliceSeconds, 1e-9);
    EvaluationManager::SetSliceRunner(nullptr);
}
BENCHMARK(CpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void SideLinedPass(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    std::vector<std::string> contents;
    for (int f = 0; f < files; ++f) contents.push_back(GroupFile(2 + f * (items + 1), items));
    BenchSite site(contents);
    for (auto& file : site.Files())
        if (!file->SideLined()) state.SkipWithError("a file was not side-lined");
    for (auto _ : state) site.Pass();
    state.counters["us_per_file"] = benchmark::Counter(
        files * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SideLinedPass)->Args({10, 10})->Args({10, 1000})->Args({100, 10})->Args({100, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace
