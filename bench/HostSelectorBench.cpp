// The wall time of one relay selection over candidates that never answer:
// every probe repetition then waits out its answer window. With the agent's
// own clock (whole seconds) a window ends only when the second changes, so a
// repetition lasts up to one second; with a microsecond clock it lasts the
// 30 ms the window names. The program first moves into a network namespace
// of its own whose loopback ignores echo requests, so the probes (to
// 127.0.0.x) go nowhere else and nothing answers them. Needs root.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchClock.h"
#include "transport/relay/HostSelector.h"

namespace {

bool EnterSilentNamespace() {
    static const bool entered = [] {
        if (unshare(CLONE_NEWNET) != 0) return false;
        if (std::system("ip link set lo up") != 0) return false;
        FILE* ignore = std::fopen("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w");
        if (!ignore) return false;
        std::fputs("1\n", ignore);
        return std::fclose(ignore) == 0;
    }();
    return entered;
}

Instant FineClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return Instant(static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
}

std::vector<HostSelectorEntry> SilentCandidates() {
    std::vector<HostSelectorEntry> candidates;
    for (IPAddress last = 2; last < 6; ++last) {
        HostSelectorEntry entry;
        entry.address = (127u << 24) | last;
        entry.priority = 1;
        entry.weight = 1;
        entry.minimumDistance = 0;
        entry.maximumDistance = 255;
        candidates.push_back(entry);
    }
    return candidates;
}

// One SelectHost over four silent candidates: the probing of every
// time-to-live below maximumTTL with the given repetition table and wall
// clock (null: the agent's whole-second one).
void SelectOnce(benchmark::State& state, unsigned char maximumTTL, bool minimalRepetition, Instant (*now)()) {
    if (!EnterSilentNamespace()) {
        state.SkipWithError("needs root to make a network namespace");
        return;
    }
    BenchClock wall;
    wall.now = now;
    ClockOverride clock(wall);
    for (auto _ : state) {
        HostSelector selector(SilentCandidates(), maximumTTL, TimeInterval(200), HostSelectorEntry(), minimalRepetition,
                              DataReceiver::ignore);
        benchmark::DoNotOptimize(selector.SelectHost());
    }
}

// The agent's whole-second clock, a small maximum TTL (probes at 1, 2, 3)
// and the minimal repetition table (the default): up to 3 s.
void BM_SelectSilent_SecondClock_MaxTTL4(benchmark::State& state) { SelectOnce(state, 4, true, nullptr); }
BENCHMARK(BM_SelectSilent_SecondClock_MaxTTL4)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A microsecond clock with the default maximum TTL of 20 (15 time-to-live
// values), both repetition tables.
void BM_SelectSilent_FineClock_MaxTTL20_Minimal(benchmark::State& state) { SelectOnce(state, 20, true, FineClock); }
BENCHMARK(BM_SelectSilent_FineClock_MaxTTL20_Minimal)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectSilent_FineClock_MaxTTL20_Full(benchmark::State& state) { SelectOnce(state, 20, false, FineClock); }
BENCHMARK(BM_SelectSilent_FineClock_MaxTTL20_Full)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
