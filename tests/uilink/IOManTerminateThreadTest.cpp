// The end of the I/O manager through TerminateUI while a channel it removed
// still has its pipe threads: they report to the manager (the writer's kill
// lowers its display count), so the manager must not go before they do.
// The removed channel's writer is held in its poll sleep (the sleep table)
// until the test lets it go, which makes the order of the two ends the
// test's choice instead of the scheduler's.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/threads/MilliSecondSleep.h"
#include "tests/uilink/IOManFixture.h"
#include "uilink/IOChannel.h"
#include "uilink/IOMan.h"
#include "uilink/UIMainInterface.h"

namespace {

using uilinktest::IOManScene;
using uilinktest::WaitFor;

// Holds the first thread other than the test's that sleeps while the gate
// is closed, until it opens; the test thread's sleeps can open it. Every
// other thread's sleep is counted and, when fast is set, returns at once.
struct SleepGate {
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool closed = false;
    static inline bool holding = false;
    static inline std::thread::id held;
    static inline std::thread::id testThread;
    static inline std::atomic<bool> openAtTestSleep{false};
    static inline std::atomic<bool> fast{false};
    static inline std::atomic<int> otherSleeps{0};

    static void Close() {
        std::lock_guard<std::mutex> guard(lock);
        closed = true;
        held = std::thread::id();
    }
    static void Open() {
        std::lock_guard<std::mutex> guard(lock);
        closed = false;
        changed.notify_all();
    }
    static bool Holding() {
        std::lock_guard<std::mutex> guard(lock);
        return holding;
    }

    static int Wait(timeval* timeout) {
        const std::thread::id self = std::this_thread::get_id();
        if (self == testThread) {
            if (openAtTestSleep.exchange(false)) Open();
            return MilliSecondSleepCalls::Real().Wait(timeout);
        }
        {
            std::unique_lock<std::mutex> guard(lock);
            if (closed && (held == std::thread::id() || held == self)) {
                held = self;
                holding = true;
                changed.notify_all();
                changed.wait(guard, [] { return !closed; });
                holding = false;
                return 0;
            }
        }
        ++otherSleeps;
        if (fast.load()) return 0;
        return MilliSecondSleepCalls::Real().Wait(timeout);
    }
};

class IOManTerminateTest : public ::testing::Test {
protected:
    IOManTerminateTest() {
        SleepGate::testThread = std::this_thread::get_id();
        SleepGate::closed = false;
        SleepGate::holding = false;
        SleepGate::openAtTestSleep = false;
        SleepGate::fast = false;
        SleepGate::otherSleeps = 0;
        // Replaced before any channel thread runs, put back after the scene
        // (declared later, so gone first) waited for them all.
        m_sleeps.Calls().Wait = &SleepGate::Wait;
    }
    ~IOManTerminateTest() override { SleepGate::Open(); }

    // The console user's program is up; then its writer is held and the
    // user logs out, so the manager removes the channel while the writer
    // has not yet read the stop message. The scene keeps a reference.
    IOChannel* RemovedChannelWithHeldWriter() {
        if (!m_scene.UIReady(1)) return nullptr;
        IOChannel* channel = m_scene.Manager().Channels().front();
        SleepGate::Close();
        if (!WaitFor([] { return SleepGate::Holding(); })) return nullptr;
        SleepGate::otherSleeps = 0;
        StoreLocalUserOnConsole("");
        m_scene.Advance(30);
        m_scene.Cycle();
        if (!m_scene.Manager().Channels().empty()) return nullptr;
        return channel;
    }

    // The manager on its own thread, asked to stop at once, as the
    // process-wide one; waits until it finished or waits itself.
    IOMan* StartEnding() {
        std::unique_ptr<IOMan> manager = m_scene.TakeManager();
        IOMan* raw = manager.get();
        raw->RequestStop();
        IOMan::Install(std::move(manager));
        if (!raw->StartThread()) return nullptr;
        EXPECT_TRUE(WaitFor([&] { return raw->Finished() || SleepGate::otherSleeps.load() > 0; }));
        return raw;
    }

    MilliSecondSleepCallsOverride m_sleeps;
    IOManScene m_scene;
};

TEST_F(IOManTerminateTest, TheManagerOutlivesTheThreadsOfAChannelItRemoved) {
    IOChannel* channel = RemovedChannelWithHeldWriter();
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(StartEnding(), nullptr);
    // The writer goes on at TerminateUI's first wait, if it waits at all.
    SleepGate::openAtTestSleep = true;
    TerminateUI();
    EXPECT_EQ(IOMan::The(), nullptr);
    // Both pipe threads had left their loops before the manager went.
    EXPECT_FALSE(channel->PipeThreadsRunning());
    EXPECT_TRUE(WaitFor([&] { return channel->GetRefCount() == 1; }));
}

// The manager's end waits only so long for the pipe threads; a manager one
// of them still holds after that is left alive, not destroyed under it.
TEST_F(IOManTerminateTest, AManagerStillHeldByAPipeThreadIsLeftAlive) {
    IOChannel* channel = RemovedChannelWithHeldWriter();
    ASSERT_NE(channel, nullptr);
    // The manager's waits for the channels pass at once: it gives up on
    // the held writer without the 4 s.
    SleepGate::fast = true;
    IOMan* manager = StartEnding();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(WaitFor([&] { return manager->Finished(); }));
    TerminateUI();
    EXPECT_EQ(IOMan::The(), nullptr);
    EXPECT_FALSE(manager->ChannelThreadsEnded());
    // The writer goes on against the manager that was kept, then ends.
    SleepGate::Open();
    EXPECT_TRUE(WaitFor([&] { return manager->ChannelThreadsEnded(); }));
    EXPECT_EQ(manager->GetLocalDisplayCount(), 0u);
    delete manager;
    EXPECT_TRUE(WaitFor([&] { return channel->GetRefCount() == 1; }));
}

}  // namespace
