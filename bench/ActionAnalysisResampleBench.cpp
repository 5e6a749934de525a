// One action-results resampling pass (ActionAnalysisResampler::
// ResampleActionAnalysis, which the report manager runs every few seconds)
// over a content index of 100,000 entries of an action site with nothing
// due: 80,000 actions the user was never notified of and 10,000 targeted
// multi-action groups (leader and one sub-action each) analysed after their
// last change. Every entry is looked at; a group leader's notation is read;
// nothing is evaluated (no engine is even loaded: an evaluation would fail
// the pass), nothing is posted and no file is written (checked after the
// runs: no ".qtp" anywhere under the scratch storage).
// There is no outside peer for this pass: the time is reported alone, in
// microseconds per pass.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "actions/lifecycle/ActionUIHooks.h"
#include "bench/MergedContentFile.h"
#include "bench/ScratchStorage.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "reporting/reports/ActionAnalysisResampler.h"
#include "sites/Notation.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cActions = 80000;
constexpr uint32_t cGroups = 10000;

uint64_t gPosted = 0;
void CountPost(const ActionProgressContent&) { ++gPosted; }

std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

class ResampleIndex {
public:
    ResampleIndex() : m_storage("ziv-resample-bench-") {
        std::string text = "Content-Type: multipart/digest; boundary=TOP\r\n\r\n";
        uint64_t id = 1;
        for (uint32_t i = 0; i < cActions; ++i) text += "--TOP\r\n" + Action(id++);
        for (uint32_t i = 0; i < cGroups; ++i, id += 2) {
            text += "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: " + std::to_string(id) +
                    "\r\nX-Action-Component-Type: Group Header\r\n\r\n--G\r\n" + Action(id + 1) + "--G--\r\n";
        }
        text += "--TOP--\r\n";
        m_file = benchsupport::MergeContentFile(m_site, m_storage.Directory(), text);
        AdviceList& list = AdviceList::TheAdviceList();
        const Instant analysed = Instant::Now() + TimeInterval::Seconds(3600);
        uint32_t entries = 0;
        for (uint32_t i = 0; i < list.GetLength(); ++i) {
            MessageLocation& item = list.Record(i);
            if (item.Id() == 0) continue;
            ++entries;
            if (!list.IsMultiActionGroupLeader(i)) continue;
            item.SetBeenTargeted();
            item.SetDateAnalyzed(analysed);
        }
        if (entries != cActions + 2 * cGroups) std::abort();
    }
    ~ResampleIndex() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
    }
    const std::string& Directory() const { return m_storage.Directory(); }

private:
    ScratchStorage m_storage;
    Site m_site{"S", "http://relay.example/actionsite", true};
    std::unique_ptr<MessageFile> m_file;
};

ResampleIndex& TheIndex() {
    static ResampleIndex index;
    return index;
}

bool AnyResultsFile(const std::string& directory) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (entry.path().extension() == ".qtp") return true;
    return false;
}

void BM_ResampleNothingDue(benchmark::State& state) {
    ResampleIndex& index = TheIndex();
    HookOverride<ActionUIHooks> hooks;
    hooks.Hooks().PostActionProgress = &CountPost;
    for (auto _ : state) ActionAnalysisResampler::ResampleActionAnalysis(true);
    if (gPosted != 0 || AnyResultsFile(index.Directory())) {
        state.SkipWithError("a pass with nothing due posted or wrote results");
        return;
    }
    state.counters["entries"] = static_cast<double>(AdviceList::TheAdviceList().GetLength());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AdviceList::TheAdviceList().GetLength());
}
BENCHMARK(BM_ResampleNothingDue)->Unit(benchmark::kMicrosecond);

}  // namespace
