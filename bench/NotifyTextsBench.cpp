// The notification program's texts: composing catalogue-like texts beside
// std::string appends of the same pieces (goal: at least 0.3x their speed),
// loading a 10,000-line translation file beside reading it and sorting its
// lines with std::sort (goal: within 2x), and the texts of a request dialog
// with 1000 pending actions (rows, the summary, 19 snooze rows; goal: well
// under 100 ms, since they are rebuilt every second near a forced deadline).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notifyui/text/ActionRequestStore.h"
#include "notifyui/text/ActionSummary.h"
#include "notifyui/text/FormatFile.h"
#include "notifyui/text/FormattedDeadline.h"
#include "notifyui/text/LocalizedStrings.h"
#include "notifyui/text/UFormat.h"

namespace {

UStringRef<UTF8> View(const std::string& text) { return EncodingCast<UStringRef<UTF8>>(text); }

// Keys with their values, and the pieces a hand-written append would use.
struct Sample {
    std::string key;
    std::vector<std::string> values;
    std::vector<std::string> pieces;  // literal and value pieces in order
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = [] {
        std::vector<Sample> made;
        for (int i = 0; i < 100; ++i) {
            const std::string n = std::to_string(i * 37);
            made.push_back({"You have {number} pending actions.", {n}, {"You have ", n, " pending actions."}});
            made.push_back({"{minutes} minutes, {seconds} seconds", {n, "17"}, {n, " minutes, ", "17", " seconds"}});
            made.push_back({"Your administrator has disabled this feature between {start} and {end}.",
                            {"08:00:00", "17:30:00"},
                            {"Your administrator has disabled this feature between ", "08:00:00", " and ", "17:30:00", "."}});
            made.push_back({"Cu&t{_tab}Ctrl-X", {}, {"Cu&t", "\t", "Ctrl-X"}});
        }
        return made;
    }();
    return samples;
}

// The sample's text with its zero, one or two values put in.
AutoUString<UTF8> Compose(const FormatPlusArguments<0>& text, const Sample& s) {
    if (s.values.empty()) return MakeUString(text);
    if (s.values.size() == 1) return MakeUString(AppendArgument(text, View(s.values[0])));
    return MakeUString(AppendArgument(AppendArgument(text, View(s.values[0])), View(s.values[1])));
}

void ComposeTexts(benchmark::State& state) {
    const auto& samples = Samples();
    for (auto _ : state) {
        for (const Sample& s : samples) {
            const FormatPlusArguments<0> text = UFormat(View(s.key), View(s.key));
            const AutoUString<UTF8> result = Compose(text, s);
            benchmark::DoNotOptimize(result.Begin());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(ComposeTexts);

// The same texts with a translation in force for each: looked up, then
// composed from the pieces its file was cut into when loaded.
void ComposeTranslatedTexts(benchmark::State& state) {
    const auto& samples = Samples();
    std::string xlat;
    for (const Sample& s : samples) xlat += s.key + "\t" + s.key + "\n";
    const FormatOverrideSet set(View(xlat));
    FormatOverrideContext context;
    const FormatOverrideScope scope(set, context);
    for (auto _ : state) {
        for (const Sample& s : samples) {
            const FormatPlusArguments<0> text = UFormat(View(s.key), View(s.key), context);
            const AutoUString<UTF8> result = Compose(text, s);
            benchmark::DoNotOptimize(result.Begin());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(ComposeTranslatedTexts);

void StdStringAppends(benchmark::State& state) {
    const auto& samples = Samples();
    for (auto _ : state) {
        for (const Sample& s : samples) {
            std::string result;
            for (const std::string& piece : s.pieces) result += piece;
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(StdStringAppends);

// A translation file of 10,000 lines in random order.
const std::string& XlatPath() {
    static const std::string path = [] {
        const std::string made = "/tmp/NotifyTextsBench." + std::to_string(getpid()) + ".xlat";
        std::mt19937 random(51);
        std::ofstream out(made, std::ios::binary);
        for (int i = 0; i < 10000; ++i) {
            out << "Key number " << random() << " with {value} and text\tTranslated number " << i << " {value}\n";
        }
        std::atexit([] { std::remove(XlatPath().c_str()); });
        return made;
    }();
    return path;
}

void LoadTranslationFile(benchmark::State& state) {
    const FileLocation location(XlatPath().c_str());
    for (auto _ : state) {
        const FormatFile file(location);
        benchmark::DoNotOptimize(file.Overrides().Pairs().data());
    }
}
BENCHMARK(LoadTranslationFile);

void ReadAndSortLines(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(XlatPath(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string_view> lines;
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\n') continue;
            lines.emplace_back(bytes.data() + start, i - start);
            start = i + 1;
        }
        std::sort(lines.begin(), lines.end());
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(ReadAndSortLines);

std::vector<ActionRequest> PendingActions(Instant now) {
    std::vector<ActionRequest> actions;
    for (uint64_t id = 1; id <= 1000; ++id) {
        NullOr<TimeObject> deadline;
        if (id % 3 != 0) deadline = TimeObject(now + TimeInterval::Seconds(static_cast<int64_t>(id) * 97), TimeZone(0));
        const std::string title = "Install update " + std::to_string(id) + " (caf\xC3\xA9)";
        actions.emplace_back(id, deadline, View(title), View("short"), true, id % 5 == 0, id % 7 == 0,
                             NullOr<SharedUString<UTF8>>(), id % 11 == 0, id % 2 == 0, NullOr<SharedUString<UTF8>>());
    }
    return actions;
}

// What the request dialog writes each second: a row per action (title and
// its summary), the summary of all, the snooze rows.
void RequestDialogTexts(benchmark::State& state) {
    const Instant now = Instant::Now();
    const std::vector<ActionRequest> actions = PendingActions(now);
    for (auto _ : state) {
        ActionRequestStore store;
        store.UpdateActions(actions, now);
        std::set<uint64_t> ids;
        for (const ActionRequest& action : actions) {
            ids.insert(action.m_id);
            AutoNullTerminated<char> title = MakeLocalString(action.m_title);
            AutoNullTerminated<char> row = MakeLocalString(ActionSummary(store.GetAction(action.m_id), now));
            benchmark::DoNotOptimize(title.Text());
            benchmark::DoNotOptimize(row.Text());
        }
        AutoNullTerminated<char> summary = MakeLocalString(ActionSummary(ids, store, true, now));
        benchmark::DoNotOptimize(summary.Text());
        for (int64_t row = 1; row <= 19; ++row) {
            AutoNullTerminated<char> snooze =
                MakeLocalString(FormattedDeadline(TimeInterval::Seconds(row * 900), false, false));
            benchmark::DoNotOptimize(snooze.Text());
        }
        AutoNullTerminated<char> caption = LocalizedStrings::SnoozeCaption();
        benchmark::DoNotOptimize(caption.Text());
    }
}
BENCHMARK(RequestDialogTexts)->Unit(benchmark::kMillisecond);

}  // namespace
