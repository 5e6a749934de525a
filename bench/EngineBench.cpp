// One guard of four clauses, evaluated as the agent evaluates a guard
// (reset, the pieces, end, coerce to "boolean", the values with their
// fingerprint) through the bound entry points of the built libEngine.so, on
// one reused handle; against the engine's own work on the same text, parsing
// and evaluating in-process with no entry point, handle or fingerprint. The
// difference is the interface's cost; per clause it is to stay under 1 µs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/EngineInterface.h"
#include "engine/Evaluator.h"
#include "engine/Parser.h"
#include "evaluation/loading/RawInspectorEvaluator.h"

namespace {

using R = RawInspectorEvaluator;

// The agent's context as far as a guard of literals needs it: an
// interrupter that is always "too soon".
class BenchContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() override { return true; }
    void ThrowInterruptingEvent() override {}
};

const std::vector<std::string> cPieces = {
    "(",    "1 + 2 < 4",                        ")",
    "and(", "exists (1;2;3) whose (it > 2)",    ")",
    "and(", "\"engine\" contains \"gin\"",      ")",
    "and(", "not (number of (1;2) = 3)",        ")",
};
constexpr int cClauses = 4;

std::string WholeText() {
    std::string text;
    for (const std::string& piece : cPieces) text += piece;
    return text;
}

void BindEngine() {
    static bool bound = R::LoadEngine(FileLocation(ZIV_ENGINE_LIBRARY), "libEngine.so");
    if (!bound) {
        std::fprintf(stderr, "cannot load %s\n", ZIV_ENGINE_LIBRARY);
        std::abort();
    }
}

void BM_GuardThroughTheInterface(benchmark::State& state) {
    BindEngine();
    BenchContext context;
    InspectorExpression* handle = R::Create_New_Inspector_Expression(&context);
    for (auto _ : state) {
        R::Reset_Inspector_Expression(handle);
        for (const std::string& piece : cPieces) {
            R::Add_Text_To_Inspector_Expression(handle, piece.data(), static_cast<uint32_t>(piece.size()));
        }
        R::End_Text_Of_Inspector_Expression(handle);
        R::Coerce_Inspector_Expression(handle, "boolean", "boolean");
        InspectionFingerprint fingerprint = {};
        bool truth = false;
        for (const void* value = R::First_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint); value;
             value = R::Next_Value_Of_Inspector_Expression_With_Fingerprint(handle, &fingerprint)) {
            truth = *static_cast<const uint8_t*>(value) != 0;
        }
        if (!truth) state.SkipWithError("the guard is false");
        benchmark::DoNotOptimize(fingerprint);
    }
    R::Delete_Inspector_Expression(handle);
    state.counters["clauses"] = cClauses;
}
BENCHMARK(BM_GuardThroughTheInterface);

void BM_EnginesOwnWork(benchmark::State& state) {
    BenchContext context;
    const std::string text = WholeText();
    std::vector<engine::Input> inputs;
    std::vector<engine::Value> values;
    for (auto _ : state) {
        std::unique_ptr<engine::Node> tree = engine::Parse(text);
        inputs.clear();
        values.clear();
        engine::Evaluator(&context, &context, inputs).Evaluate(*tree, values);
        if (values.size() != 1 || !values[0].boolean) state.SkipWithError("the guard is false");
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["clauses"] = cClauses;
}
BENCHMARK(BM_EnginesOwnWork);

}  // namespace
