// The inspectors' look-up of an action by id (ActionManager::GetActionDataById)
// on a content index of 100,000 leaf actions of an action site, each merged
// with its notation as gathering does it. Measured: a hit near the
// evaluation's current item (two ids alternate so the remembered hit does
// not answer): just before it, where the search looks first, and at or just
// after it, which the search reaches only after the records before it; the
// remembered hit itself; and a missing id, which walks every candidate once
// (counter "yields": the engine's callback, once per 12 candidates). Goal: a
// hit near the current position under 1 us. There is no outside peer for
// this look-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/InspectorActionDataFiller.h"
#include "bench/MergedContentFile.h"
#include "bench/ScratchStorage.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cItems = 100000;

// The index, built once for every benchmark; item ids are 1 to cItems.
class ActionIndex {
public:
    ActionIndex() : m_storage("ziv-actiondata-bench-") {
        std::string text = "Content-Type: multipart/digest; boundary=TOP\r\n\r\n";
        for (uint32_t id = 1; id <= cItems; ++id) {
            text += "--TOP\r\nContent-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
                    "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
        }
        text += "--TOP--\r\n";
        m_file = benchsupport::MergeContentFile(m_site, m_storage.Directory(), text);
        const AdviceList& list = AdviceList::TheAdviceList();
        if (list.GetLength() < cItems) std::abort();
    }
    ~ActionIndex() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
    }

    // The position of the item with the id (ids follow positions by one).
    uint32_t PositionOf(uint64_t id) const {
        const AdviceList& list = AdviceList::TheAdviceList();
        for (uint32_t i = 0; i < list.GetLength(); ++i)
            if (list[i].Id() == id) return i;
        std::abort();
    }

private:
    ScratchStorage m_storage;
    Site m_site{"S", "http://relay.example/s", true};
    std::unique_ptr<MessageFile> m_file;
};

ActionIndex& TheIndex() {
    static ActionIndex index;
    return index;
}

uint64_t gYields = 0;
void Yield() { ++gYields; }

// Two ids alternate, so the remembered hit never answers: offset 0 and
// offset 1 from the current item's id (a negative offset lies before it).
void HitNear(benchmark::State& state, int64_t first, int64_t second) {
    ActionIndex& index = TheIndex();
    const int64_t middle = cItems / 2;
    AdviceList::TheAdviceList().SetCurrentItemIndex(index.PositionOf(static_cast<uint64_t>(middle)));
    InspectorActionDataFiller::ForgetLookups();
    InspectorActionData data = {};
    const uint64_t ids[2] = {static_cast<uint64_t>(middle + first), static_cast<uint64_t>(middle + second)};
    size_t turn = 0;
    for (auto _ : state) {
        const bool found = ActionManager::The().GetActionDataById(ids[turn ^= 1], &data, &Yield);
        benchmark::DoNotOptimize(found);
        if (!found) state.SkipWithError("not found");
    }
}

// The usual case: the actions just before the item being evaluated.
void BM_HitJustBeforeCurrent(benchmark::State& state) { HitNear(state, -1, -3); }
BENCHMARK(BM_HitJustBeforeCurrent)->Unit(benchmark::kNanosecond);

// At and just after the current item: the backward half of the walk runs
// to the first record before the forward half begins.
void BM_HitAtAndAfterCurrent(benchmark::State& state) { HitNear(state, 0, 2); }
BENCHMARK(BM_HitAtAndAfterCurrent)->Unit(benchmark::kMicrosecond);

void BM_HitRemembered(benchmark::State& state) {
    ActionIndex& index = TheIndex();
    AdviceList::TheAdviceList().SetCurrentItemIndex(index.PositionOf(cItems / 2));
    InspectorActionDataFiller::ForgetLookups();
    InspectorActionData data = {};
    for (auto _ : state) {
        const bool found = ActionManager::The().GetActionDataById(7, &data, &Yield);
        benchmark::DoNotOptimize(found);
        if (!found) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_HitRemembered)->Unit(benchmark::kNanosecond);

void BM_MissingId(benchmark::State& state) {
    ActionIndex& index = TheIndex();
    AdviceList::TheAdviceList().SetCurrentItemIndex(index.PositionOf(cItems / 2));
    InspectorActionDataFiller::ForgetLookups();
    InspectorActionData data = {};
    gYields = 0;
    for (auto _ : state) {
        const bool found = ActionManager::The().GetActionDataById(cItems + 1, &data, &Yield);
        benchmark::DoNotOptimize(found);
        if (found) state.SkipWithError("found");
    }
    state.counters["yields"] = benchmark::Counter(static_cast<double>(gYields), benchmark::Counter::kAvgIterations);
    state.counters["items"] = static_cast<double>(AdviceList::TheAdviceList().GetLength());
}
BENCHMARK(BM_MissingId)->Unit(benchmark::kMicrosecond);

}  // namespace
