// Timing the project's step and a peer's step in alternation, iteration by
// iteration, inside one benchmark. The machine these run on changes speed
// by up to twice over a few seconds, which a benchmark of each side in turn
// turns into ratios anywhere between half and double; timed side by side,
// both meet the same drift. The benchmark's time is the project's step (manual
// time); the counters give the peer's step per iteration ("peer_us") and the
// ratio of speeds, project / peer ("ratio", the peer's time over the
// project's). Which side goes first changes every iteration, so neither
// always finds the caches the other left. One thread.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

// Each iteration: prepare(), then ours() and peer() each timed, in turn
// first; prepare's work is not timed. A step returns false to stop the run
// with an error.
template <class Prepare, class Ours, class Peer>
void RunPaired(benchmark::State& state, Prepare&& prepare, Ours&& ours, Peer&& peer) {
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& step, double& seconds) {
        const Clock::time_point start = Clock::now();
        const bool good = step();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return good;
    };
    double oursTotal = 0;
    double peerTotal = 0;
    uint64_t iteration = 0;
    for (auto _ : state) {
        prepare();
        double oursSeconds = 0;
        double peerSeconds = 0;
        const bool oursFirst = iteration++ % 2 == 0;
        bool good = oursFirst ? timed(ours, oursSeconds) && timed(peer, peerSeconds)
                              : timed(peer, peerSeconds) && timed(ours, oursSeconds);
        if (!good) {
            state.SkipWithError("a step failed");
            break;
        }
        state.SetIterationTime(oursSeconds);
        oursTotal += oursSeconds;
        peerTotal += peerSeconds;
    }
    if (iteration == 0 || oursTotal <= 0) return;
    state.counters["peer_us"] =
        benchmark::Counter(peerTotal * 1e6 / static_cast<double>(iteration), benchmark::Counter::kDefaults);
    state.counters["ratio"] = benchmark::Counter(peerTotal / oursTotal, benchmark::Counter::kDefaults);
}
