// The page instruction filter over a 50 MB HTML-like page without
// instructions, beside a plain memchr scan for '<' over the same bytes (the
// filter must keep at least half its speed); and over a page with one
// instruction per KiB answered by an evaluator that does no work, so the
// difference per instruction is the filter's and the registry's own cost
// beyond the engine's time. Pages come whole, as the preparation hands them
// over, and in 2048-byte pieces, as a file reader would.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "uilink/pages/ProcessingInstructionEvaluator.h"
#include "uilink/pages/ProcessingInstructionReceiver.h"

namespace {

constexpr size_t cPageSize = 50u * 1000u * 1000u;

// Tags and text: a '<' every 40 bytes or so, some '?' and '>' in the text.
std::string MakePage(bool instructions) {
    std::mt19937 random(11);
    static const char* const pieces[] = {"<p>", "</p>", "<td class=\"x\">", "</td>", "a < b", " what? ", "-> "};
    std::string page;
    page.reserve(cPageSize + 1024);
    size_t nextInstruction = 1024;
    while (page.size() < cPageSize) {
        page.append(20 + random() % 30, 'x');
        page += pieces[random() % 7];
        if (instructions && page.size() >= nextInstruction) {
            page += "<?relevance name of operating system?>";
            nextInstruction += 1024;
        }
    }
    page.resize(cPageSize);
    return page;
}

const std::string& PlainPage() {
    static const std::string page = MakePage(false);
    return page;
}

const std::string& InstructionPage() {
    static const std::string page = MakePage(true);
    return page;
}

size_t CountInstructions(const std::string& page) {
    size_t count = 0;
    for (size_t at = page.find("<?"); at != std::string::npos; at = page.find("<?", at + 2)) ++count;
    return count;
}

// Answers at once with a fixed text, as an engine with nothing to do.
class FixedAnswer : public ProcessingInstructionEvaluator {
public:
    FixedAnswer() : ProcessingInstructionEvaluator("relevance") {}
    void Evaluate(const std::string&, DataReceiver& output, size_t, size_t) override { output.Receive("Linux"); }
};

void Filter(benchmark::State& state, const std::string& page, size_t pieceSize) {
    static FixedAnswer answer;
    answer.Register("relevance");
    ByteCounter counter;
    ProcessingInstructionReceiver filter(counter, true);
    for (auto _ : state) {
        filter.Start();
        for (size_t at = 0; at < page.size(); at += pieceSize) {
            const size_t length = page.size() - at < pieceSize ? page.size() - at : pieceSize;
            filter.Receive(ConstData(reinterpret_cast<const byte*>(page.data()) + at, static_cast<uint32_t>(length)));
        }
        filter.ReceiveEnd();
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, page.size());
    const size_t instructions = CountInstructions(page);
    if (instructions) {
        state.counters["instructions"] = static_cast<double>(instructions);
        state.counters["perInstruction"] = benchmark::Counter(
            static_cast<double>(instructions) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

void BM_MemchrScanForLessThan(benchmark::State& state) {
    const std::string& page = PlainPage();
    for (auto _ : state) {
        size_t count = 0;
        const char* p = page.data();
        const char* end = p + page.size();
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
    }
    ReportBytes(state, page.size());
}
BENCHMARK(BM_MemchrScanForLessThan)->Unit(benchmark::kMillisecond);

void BM_FilterPlainPageWhole(benchmark::State& state) { Filter(state, PlainPage(), PlainPage().size()); }
BENCHMARK(BM_FilterPlainPageWhole)->Unit(benchmark::kMillisecond);

void BM_FilterPlainPage2048(benchmark::State& state) { Filter(state, PlainPage(), 2048); }
BENCHMARK(BM_FilterPlainPage2048)->Unit(benchmark::kMillisecond);

void BM_FilterInstructionPageWhole(benchmark::State& state) {
    Filter(state, InstructionPage(), InstructionPage().size());
}
BENCHMARK(BM_FilterInstructionPageWhole)->Unit(benchmark::kMillisecond);

void BM_FilterInstructionPage2048(benchmark::State& state) { Filter(state, InstructionPage(), 2048); }
BENCHMARK(BM_FilterInstructionPage2048)->Unit(benchmark::kMillisecond);

}  // namespace
