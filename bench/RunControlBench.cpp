// What the service loop pays every cycle for run control (the command intake
// with an empty queue, the registration test, whose address look-up is
// throttled to once in 20 s) and what one client-log entry costs once the
// day file is open.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "foundation/strings/FileLocation.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"

namespace {

// A scratch storage tree and an empty configuration file for one benchmark.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/runcontrolbenchXXXXXX";
        if (mkdtemp(pattern)) m_directory = pattern;
        std::ofstream(m_directory + "/client.ini").flush();
        setenv("ZIVClientConfigPath", (m_directory + "/client.ini").c_str(), 1);
        ResetConfigurationForTesting();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(m_directory.c_str()));
        Log::ResetForTesting();
    }
    ~Scratch() {
        Log::ResetForTesting();
        StoragePath::Reset();
        ResetConfigurationForTesting();
        unsetenv("ZIVClientConfigPath");
        std::string command = "rm -rf '" + m_directory + "'";
        if (system(command.c_str()) != 0) return;
    }
    bool Ok() const { return !m_directory.empty(); }
    const std::string& Directory() const { return m_directory; }

private:
    std::string m_directory;
};

// A clock that stands still, so every cycle after the first is the steady state.
class StillServices : public ControlServices {
public:
    Instant Now() const override { return Instant(1767225600LL * 1000000); }
};

}  // namespace

static void BM_IsPendingCommandWithEmptyQueue(benchmark::State& state) {
    StillServices services;
    ControlManager control(services);
    for (auto _ : state) benchmark::DoNotOptimize(control.IsPendingCommand());
}
BENCHMARK(BM_IsPendingCommandWithEmptyQueue);

static void BM_NeedToRegisterSteadyState(benchmark::State& state) {
    Scratch scratch;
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
    Scratch scratch;
    if (!scratch.Ok()) {
        state.SkipWithError("no scratch directory");
        return;
    }
    Log::MakeEntry("first entry opens the day file");
    for (auto _ : state) Log::MakeEntry("GatherAction command received.  Version up to date, gathering skipped.");
}
BENCHMARK(BM_LogEntry);
