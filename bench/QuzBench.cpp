// Quz's own work per question: a file of 10,000 questions the engine answers
// at once ("q: 1") read through the questioner and its asker, as Quz's file
// mode reads it, into an output that only counts bytes; beside it `cat` of
// the same file, the floor of reading it at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "CommandOutput.h"
#include "evaluation/exceptions/ExpressionMessageMaker.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/guards/quzGuardReceiver.h"
#include "questiontools/QuestionAsker.h"
#include "questiontools/Questioner.h"
#include "runtime/files/ReadFile.h"

namespace {

constexpr int cQuestions = 10000;

class QuietContext : public InspectorContext {};

class CountingOutput : public LineReceiver {
public:
    void Receive(ConstData text) override { bytes += text.Length(); }
    void ReceiveLineBreak(Range<uint32_t>) override { ++bytes; }
    uint64_t bytes = 0;
};

const std::string& QuestionFile() {
    static const std::string path = [] {
        char name[] = "/tmp/quzbench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) throw std::runtime_error("no temporary file");
        std::string text;
        for (int i = 0; i < cQuestions; ++i) text += "q: 1\n";
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
        close(fd);
        return std::string(name);
    }();
    return path;
}

void BindEngine() {
    static const bool bound = RawInspectorEvaluator::LoadEngine(FileLocation(ZIV_ENGINE_LIBRARY), "libEngine.so");
    if (!bound) throw std::runtime_error("cannot load " ZIV_ENGINE_LIBRARY);
}

void QuzFileMode(benchmark::State& state) {
    BindEngine();
    QuietContext context;
    const std::string& path = QuestionFile();
    for (auto _ : state) {
        CountingOutput out;
        quzGuardReceiver guard(&context, true);
        byte area[ExpressionMessageMaker::cMessageCapacity];
        ExpressionMessageMaker messages{Data(area, sizeof area)};
        QuestionAsker asker;
        Questioner questioner;
        questioner(out, asker(out, guard, messages, true, true, true, false));
        ReadFile(FileLocation(path.c_str()), questioner, 0);
        benchmark::DoNotOptimize(out.bytes);
    }
    state.SetItemsProcessed(state.iterations() * cQuestions);
}
BENCHMARK(QuzFileMode)->Unit(benchmark::kMillisecond);

void CatOfTheSameFile(benchmark::State& state) {
    const std::string& path = QuestionFile();
    for (auto _ : state) benchmark::DoNotOptimize(CommandOutput("cat '" + path + "'"));
    state.SetItemsProcessed(state.iterations() * cQuestions);
}
BENCHMARK(CatOfTheSameFile)->Unit(benchmark::kMillisecond);

}  // namespace
