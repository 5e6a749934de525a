// Line making over 16 MiB of short lines, beside a plain memchr line
// splitter over the same bytes: LineMaker must run at no less than half the
// splitter's speed. Both count lines and text bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "bench/ByteCounter.h"
#include "foundation/streams/LineMaker.h"

namespace {

constexpr size_t cTextSize = 16u << 20;

// Lines of 0 to 40 letters, ended as asked.
std::string MakeText(const char* lineBreak) {
    std::mt19937 random(7);
    std::string text;
    text.reserve(cTextSize + 64);
    while (text.size() < cTextSize) {
        text.append(random() % 41, 'x');
        text += lineBreak;
    }
    text.resize(cTextSize);
    return text;
}

const std::string& LfText() {
    static const std::string text = MakeText("\n");
    return text;
}

const std::string& CrLfText() {
    static const std::string text = MakeText("\r\n");
    return text;
}

class Counter final : public LineReceiver {
public:
    void Receive(ConstData text) override { bytes += text.Length(); }
    void ReceiveLineBreak(Range<uint32_t>) override { ++lines; }
    uint64_t lines = 0;
    uint64_t bytes = 0;
};

void MemchrSplitter(benchmark::State& state) {
    const std::string& text = LfText();
    for (auto _ : state) {
        uint64_t lines = 0;
        uint64_t bytes = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!lf) lf = end;
            bytes += static_cast<uint64_t>(lf - p);
            benchmark::DoNotOptimize(p);
            if (lf != end) ++lines;
            p = lf + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(bytes);
    }
    ReportBytes(state, text.size());
}
BENCHMARK(MemchrSplitter);

// The whole text in one Receive, or in chunks of the given size.
void RunLineMaker(benchmark::State& state, const std::string& text) {
    const size_t chunk = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        Counter counter;
        LineMaker maker(counter);
        maker.Start();
        for (size_t at = 0; at < text.size(); at += chunk) {
            const size_t length = std::min(chunk, text.size() - at);
            maker.Receive(ConstData(text.data() + at, static_cast<uint32_t>(length)));
        }
        maker.ReceiveEnd();
        benchmark::DoNotOptimize(counter.lines);
        benchmark::DoNotOptimize(counter.bytes);
    }
    ReportBytes(state, text.size());
}

void LineMakerLf(benchmark::State& state) { RunLineMaker(state, LfText()); }
BENCHMARK(LineMakerLf)->Arg(cTextSize)->Arg(2048);

void LineMakerCrLf(benchmark::State& state) { RunLineMaker(state, CrLfText()); }
BENCHMARK(LineMakerCrLf)->Arg(cTextSize)->Arg(2048);

}  // namespace
