// The action manager's budgeted scan (ActionManager::DoWork with action id
// 0) over 10,000 relevant leaf actions of an action site, each merged with
// its notation as gathering does it and each held back by a cheap stored
// reason (the action waits for a restart: TestConstraint::StillConstrained
// answers from the notation's flag word), so every entry is re-tested and
// none is taken. The budget is the agent's, OptionsManager::GetActionWork()
// milliseconds.
//
// BM_ScanPass: one iteration is one pass over the list, DoWork after DoWork
// until the scan cursor is back at the start; counters: the cycles a pass
// took, entries per cycle, microseconds per entry, the budget, the longest
// DoWork and by how much it passed the budget, against the longest single
// entry (BM_ScanOneEntry: DoWork with a spent budget considers exactly one).
// The goal: each DoWork returns within the budget plus one entry, and a
// pass completes over several cycles.
// BM_ScanPassModelled: the same pass on a stopwatch clock that advances 1
// microsecond at each reading, so the cycle count does not depend on this
// machine: budget / 1 us entries per cycle, exactly.
// There is no outside peer for this scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionScanner.h"
#include "bench/BenchClock.h"
#include "bench/MergedContentFile.h"
#include "bench/ScratchStorage.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Site.h"

namespace {

constexpr uint32_t cActions = 10000;

// The stopwatch readings of the scans, counted: one at the start of a step
// and one after each entry considered.
uint64_t gReadings = 0;
TimeMark CountedNow() {
    ++gReadings;
    return Clock::System().Elapsed();
}
int64_t gModelled = 0;
TimeMark ModelledNow() {
    ++gReadings;
    return TimeMark(++gModelled);
}

// The index and the list, built once for every benchmark.
class ScanList {
public:
    ScanList() : m_storage("ziv-actionscan-bench-") {
        std::string text = "Content-Type: multipart/digest; boundary=TOP\r\n\r\n";
        for (uint32_t id = 1; id <= cActions; ++id) {
            text += "--TOP\r\nContent-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
                    "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
        }
        text += "--TOP--\r\n";
        m_file = benchsupport::MergeContentFile(m_site, m_storage.Directory(), text);
        AdviceList& list = AdviceList::TheAdviceList();

        ActionManager& manager = ActionManager::The();
        constexpr uint32_t cAwaitingRestart = static_cast<uint32_t>(ActionStateCode::AwaitingRestart);
        for (uint32_t i = 0; i < list.GetLength(); ++i) {
            MessageLocation& item = list.Record(i);
            if (item.Id() == 0) continue;
            item.PatchFlags(item.Flags() | Notation::cRelevant | Notation::cBeenReceived);
            {
                NotationReference notation(item);
                NotationActionState& block = notation.SetMutable()->ActionState();
                block.flagWord = ActionStateFlags::cKindAction | ActionStateFlags::cStateSet |
                                 ActionStateFlags::cRequiresRestart;
                block.stateCode = StoredCode(ActionStateCode::AwaitingRestart);
            }
            manager.AddRelevantAction(item, i, false);
            manager.FindRelevantActionInSet(i, item.Id()).m_constraint.Fill(cAwaitingRestart, item.Id());
        }
        if (manager.GetRelevantActionList().size() != cActions) std::abort();
    }
    ~ScanList() {
        ActionManager::The().ClearRelevantActionList();
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
    }

private:
    ScratchStorage m_storage;
    Site m_site{"S", "http://relay.example/s", true};
    std::unique_ptr<MessageFile> m_file;
};

ScanList& TheList() {
    static ScanList list;
    return list;
}

TimeInterval Budget() { return TimeInterval::Milliseconds(OptionsManager::The().GetActionWork()); }

// Passes until the benchmark is satisfied; the counters of the last pass.
// The scan's stopwatch is the process's clock: each reading is counted. The
// benchmark's own timing reads the system clock, uncounted.
void Passes(benchmark::State& state, TimeMark (*elapsed)(), bool modelled) {
    TheList();
    BenchClock counting;
    counting.elapsed = elapsed;
    ClockOverride clock(counting);
    ActionManager& manager = ActionManager::The();
    RelevantActionList& list = manager.GetRelevantActionList();
    const TimeInterval budget = Budget();
    uint64_t cycles = 0, passes = 0, entries = 0;
    int64_t longest = 0, mostEntries = 0, total = 0;
    for (auto _ : state) {
        list.ScanCursor() = list.begin();
        do {
            const uint64_t readings = gReadings;
            TimeInterval given = budget;
            const TimeMark start = Clock::System().Elapsed();
            manager.DoWork(0, given);
            const int64_t took = (Clock::System().Elapsed() - start).Microseconds();
            longest = std::max(longest, took);
            total += took;
            const int64_t considered = static_cast<int64_t>(gReadings - readings) - 1;
            mostEntries = std::max(mostEntries, considered);
            entries += static_cast<uint64_t>(considered);
            ++cycles;
        } while (list.ScanCursor() != list.begin());
        ++passes;
    }
    if (entries != passes * cActions) state.SkipWithError("a pass did not consider every entry once");
    state.counters["budget_us"] = static_cast<double>(budget.Microseconds());
    state.counters["cycles_per_pass"] = static_cast<double>(cycles) / static_cast<double>(passes);
    state.counters["most_entries_per_cycle"] = static_cast<double>(mostEntries);
    state.counters["us_per_entry"] = static_cast<double>(total) / static_cast<double>(passes * cActions);
    // The modelled clock's budget is not real time: only the entry count
    // per cycle tells.
    if (modelled) return;
    state.counters["longest_dowork_us"] = static_cast<double>(longest);
    state.counters["over_budget_us"] = static_cast<double>(longest - budget.Microseconds());
}

void BM_ScanPass(benchmark::State& state) { Passes(state, &CountedNow, false); }
BENCHMARK(BM_ScanPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanPassModelled(benchmark::State& state) { Passes(state, &ModelledNow, true); }
BENCHMARK(BM_ScanPassModelled)->Unit(benchmark::kMillisecond)->UseRealTime();

// A spent budget: each DoWork considers exactly one entry.
void BM_ScanOneEntry(benchmark::State& state) {
    TheList();
    BenchClock counting;
    counting.elapsed = &CountedNow;
    ClockOverride clock(counting);
    ActionManager& manager = ActionManager::The();
    int64_t longest = 0;
    uint64_t mostReadings = 0;
    for (auto _ : state) {
        // Spent below zero: even an entry that took no measurable time ends
        // the step.
        TimeInterval spent(-1);
        const uint64_t readings = gReadings;
        const TimeMark start = Clock::System().Elapsed();
        manager.DoWork(0, spent);
        longest = std::max(longest, (Clock::System().Elapsed() - start).Microseconds());
        mostReadings = std::max(mostReadings, gReadings - readings);
    }
    // The start and one entry (a step at the end of the list has none).
    if (mostReadings != 2) state.SkipWithError("not one entry per step");
    state.counters["longest_us"] = static_cast<double>(longest);
}
BENCHMARK(BM_ScanOneEntry)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
