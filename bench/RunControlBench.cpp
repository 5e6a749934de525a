// What the service loop pays every cycle for run control (the command intake
// with an empty queue, the registration test, whose address look-up is
// throttled to once in 20 s) and what one client-log entry costs once the
// day file is open.
#include <benchmark/benchmark.h>

#include <string>

#include "agent/hooks/AgentHooks.h"
#include "bench/BenchClock.h"
#include "bench/ScratchStorage.h"
#include "foundation/strings/FileLocation.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"

namespace {

// A clock that stands still, so every cycle after the first is the steady state.
Instant StillNow() { return Instant(1767225600LL * 1000000); }
struct StillServices : ControlServices {
    StillServices() { still.now = &StillNow; }
    BenchClock still;
    ClockOverride clock{still};
};

}  // namespace

static void BM_IsPendingCommandWithEmptyQueue(benchmark::State& state) {
    InstallAgentHooks();  // the real command queue, as the service loop has it
    StillServices services;
    ControlManager control(services);
    for (auto _ : state) benchmark::DoNotOptimize(control.IsPendingCommand());
}
BENCHMARK(BM_IsPendingCommandWithEmptyQueue);

static void BM_NeedToRegisterSteadyState(benchmark::State& state) {
    ScratchStorage scratch("runcontrolbench");
    if (!scratch.Ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    StillServices services;
    ControlManager control(services);
    FileLocation location(scratch.Directory().c_str());
    bool needRelaySelect = false;
    control.NeedToRegister(location, needRelaySelect);
    for (auto _ : state) benchmark::DoNotOptimize(control.NeedToRegister(location, needRelaySelect));
}
BENCHMARK(BM_NeedToRegisterSteadyState);

static void BM_LogEntry(benchmark::State& state) {
    ScratchStorage scratch("runcontrolbench");
    if (!scratch.Ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    Log::MakeEntry("first entry opens the day file");
    for (auto _ : state) Log::MakeEntry("GatherAction command received.  Version up to date, gathering skipped.");
}
BENCHMARK(BM_LogEntry);
