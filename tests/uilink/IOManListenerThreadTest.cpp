// The I/O manager builds its UDP command listener through
// CommandListenerHooks, once, on its own thread (which is why that table is
// not main-thread-only), and drives it on every cycle; with the default
// entry it runs without one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "foundation/hooks/MainThread.h"
#include "tests/uilink/IOManFixture.h"
#include "uilink/CommandListenerHooks.h"
#include "uilink/IOMan.h"
#include "uilink/UDPCommandListener.h"

namespace {

std::atomic<int> gMade{0};
std::atomic<bool> gMadeOnMainThread{false};
std::atomic<int> gSteps{0};

class RecordingListener : public UDPCommandListener {
public:
    bool ListenTo(uint16_t, const ClientWOLForwardingParameters&) override { return true; }
    void Shutdown() override {}
    void GetPendingMessage() override { ++gSteps; }
};

std::unique_ptr<UDPCommandListener> MakeRecordingListener(IOMan&) {
    ++gMade;
    gMadeOnMainThread = IsMainThread();
    return std::make_unique<RecordingListener>();
}

// Runs the scene's manager on its own thread until condition holds, then
// stops it and waits for its end.
template <typename Condition>
bool RunManagerUntil(uilinktest::IOManScene& scene, Condition condition) {
    std::unique_ptr<IOMan> manager = scene.TakeManager();
    IOMan* raw = manager.get();
    std::unique_ptr<IOMan> saved = IOMan::Install(std::move(manager));
    bool held = raw->StartThread() && uilinktest::WaitFor(condition);
    raw->RequestStop();
    held = uilinktest::WaitFor([&] { return raw->Finished(); }) && held;
    IOMan::Install(std::move(saved));
    return held;
}

TEST(IOManListenerThread, TheManagerBuildsItsListenerOnItsOwnThreadThroughTheHook) {
    HookOverride<CommandListenerHooks> hooks;
    hooks.Hooks().MakeCommandListener = &MakeRecordingListener;
    gMade = 0;
    gSteps = 0;
    gMadeOnMainThread = true;
    uilinktest::IOManScene scene("");
    EXPECT_TRUE(RunManagerUntil(scene, [] { return gSteps.load() >= 2; }));
    EXPECT_EQ(gMade.load(), 1) << "one listener for the manager's life";
    EXPECT_FALSE(gMadeOnMainThread.load());
}

TEST(IOManListenerThread, WithTheDefaultEntryTheManagerRunsWithoutAListener) {
    HookOverride<CommandListenerHooks> hooks;
    hooks.Hooks() = CommandListenerHooks::Defaults();
    gSteps = 0;
    uilinktest::IOManScene scene("");
    IOMan& manager = scene.Manager();
    EXPECT_TRUE(RunManagerUntil(scene, [&] { return manager.Cycles() >= 2; }));
    EXPECT_EQ(gSteps.load(), 0);
}

}  // namespace
