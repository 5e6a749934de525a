// The request dialog's refresh with 1000 pending actions, on an Xvfb server
// of the benchmark's own: the timer refreshes it every second while a
// forced deadline is near, so one refresh must stay well under 100 ms. Each
// iteration ends with a round trip, so the server's drawing is counted too.
// Nothing is selected: the refresh also composes the summary of all the
// actions, its heavier case.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <X11/Intrinsic.h>

#include "XvfbServer.h"
#include "foundation/text/SharedUString.h"
#include "foundation/time/TimeObject.h"
#include "notifyui/dialogs/ActionRequestDialog.h"
#include "notifyui/frame/ClientUIState.h"
#include "notifyui/frame/XClientApp.h"

namespace {

constexpr int cActions = 1000;

SharedUString<UTF8> Text(const std::string& text) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return SharedUString<UTF8>(MakeUString<UTF8>(begin, begin + text.size()));
}

struct Program {
    Program() {
        if (server.Name().empty()) std::abort();
        name = server.Name();
        char* argv[] = {program, option, name.data(), nullptr};
        if (!OpenClientDisplay(3, argv)) std::abort();
        ClientUIState::The().initialized = true;
        const Instant now = Instant::Now();
        for (int i = 0; i < cActions; ++i) {
            ActionRequest action;
            action.m_id = static_cast<uint64_t>(i + 1);
            action.m_title = Text("Pending action number " + std::to_string(i + 1));
            action.m_shortDescription = Text("What action " + std::to_string(i + 1) + " does");
            action.m_cancellable = i % 2 == 0;
            action.m_restart = i % 7 == 0;
            action.m_requestSave = i % 5 == 0;
            if (i % 3 == 0) {
                action.m_deadline = TimeObject(now + TimeInterval::Seconds(3600 + i), TimeZone(0));
            }
            ClientUIState::The().actions.push_back(action);
        }
        ShowActionRequestDialog(false, TimeInterval::Seconds(300));
        XSync(ClientDisplay(), False);
    }
    ~Program() {
        ResetActionRequestDialog();
        CloseClientDisplay();
    }
    XvfbServer server;
    ClientUIStateScope state;
    std::string name;
    char program[12] = "ZIVClientUI";
    char option[9] = "-display";
};

Program& TheProgram() {
    static Program program;
    return program;
}

void BM_UpdateActionRequestDialog(benchmark::State& loop) {
    TheProgram();
    for (auto _ : loop) {
        UpdateActionRequestDialog();
        XSync(ClientDisplay(), False);
    }
    loop.counters["actions"] = cActions;
}

BENCHMARK(BM_UpdateActionRequestDialog)->Unit(benchmark::kMillisecond);

}  // namespace
