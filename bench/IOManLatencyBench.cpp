// The I/O manager's latency with a notification program over real pipes
// (bench/ioman_echo_ui.py, run as "nobody"): from WriteToIOMan's queue to
// the frame on the program's pipe, and from the program's "ActionTaken" to
// its record on the main thread's queue. The program stamps the moment it
// read each request (CLOCK_MONOTONIC, as steady_clock); the counters give
// p50 and p99 of both legs in milliseconds. Needs root (the program runs as
// another user).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/threads/MilliSecondSleep.h"
#include "uilink/ConsoleUserCache.h"
#include "uilink/IOMan.h"
#include "uilink/UIActionData.h"
#include "uilink/UIDataQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[at];
}

// The program's stamps so far, by request id.
std::map<uint64_t, int64_t> Stamps(const std::string& file) {
    std::map<uint64_t, int64_t> stamps;
    std::ifstream in(file);
    uint64_t id = 0;
    int64_t nanoseconds = 0;
    while (in >> id >> nanoseconds) stamps[id] = nanoseconds;
    return stamps;
}

void IOManRoundTrip(benchmark::State& state) {
    char folder[] = "/tmp/IOManLatencyBench.XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = folder;
    ::chmod(root.c_str(), 0755);
    const std::string cache = root + "/cache";
    const std::string sessions = root + "/sessions";
    ::mkdir(cache.c_str(), 0755);
    ::mkdir(sessions.c_str(), 0777);
    ::chmod(sessions.c_str(), 0777);
    for (const char* page : {"_noselection.html", "_currentDashboard.html", "_currentTechnician.html"}) {
        std::ofstream(cache + "/" + page) << "<html></html>";
    }
    ::chmod(root.c_str(), 0777);

    IOManSettings settings;
    settings.program = FileLocation(ZIV_SOURCE_DIR "/bench/ioman_echo_ui.py");
    settings.cacheDirectory = FileLocation(cache.c_str());
    settings.sessionDirectory = FileLocation(sessions.c_str());
    settings.uiArgument = root;
    UIDataQueue fromMain;
    UIDataQueue toMain;
    UIDataQueue commands;
    StoreLocalUserOnConsole("nobody");
    IOMan manager(fromMain, toMain, commands, settings);
    manager.StartThread();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (manager.GetLocalDisplayCount() == 0 && Clock::now() < deadline) MilliSecondSleep(10);
    if (manager.GetLocalDisplayCount() == 0) {
        manager.RequestStop();
        while (!manager.Finished()) MilliSecondSleep(10);
        state.SkipWithError("the program did not start (run as root)");
        return;
    }

    std::vector<double> toUI;
    std::vector<double> back;
    uint64_t id = 0;
    for (auto _ : state) {
        ActionRequestContent request;
        request.id = ++id;
        request.title = "Benchmark";
        const Clock::time_point posted = Clock::now();
        fromMain.WriteMessage(std::make_unique<UIActionData>(request));
        bool answered = false;
        while (!answered && Clock::now() < posted + std::chrono::seconds(10)) {
            std::deque<std::unique_ptr<UIData>> records;
            toMain.ReadMessages(records);
            for (const auto& record : records) {
                const auto* action = dynamic_cast<const UIActionData*>(record.get());
                answered = answered || (action && action->request.id == id && action->taken);
            }
            if (!answered) MilliSecondSleep(1);
        }
        const Clock::time_point received = Clock::now();
        const auto stamps = Stamps(root + "/stamps");
        const auto stamp = stamps.find(id);
        if (!answered || stamp == stamps.end()) {
            state.SkipWithError("no answer");
            break;
        }
        const Clock::time_point read{std::chrono::nanoseconds(stamp->second)};
        toUI.push_back(std::chrono::duration<double, std::milli>(read - posted).count());
        back.push_back(std::chrono::duration<double, std::milli>(received - read).count());
    }
    state.counters["to_ui_p50_ms"] = Percentile(toUI, 0.50);
    state.counters["to_ui_p99_ms"] = Percentile(toUI, 0.99);
    state.counters["back_p50_ms"] = Percentile(back, 0.50);
    state.counters["back_p99_ms"] = Percentile(back, 0.99);
    manager.RequestStop();
    while (!manager.Finished()) MilliSecondSleep(10);
    StoreLocalUserOnConsole("");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace

BENCHMARK(IOManRoundTrip)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();
