#include "runtime/threads/BackgroundWorker.h"
#include "runtime/threads/PortableThread.h"

#include <gtest/gtest.h>

#include <sys/select.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <vector>

#include "runtime/ThreadEvents.h"

namespace {

using threadevents::WaitUntil;

// The worker keeps its real periods (100 ms ticks, 1 s polls), but sleeps
// through this fake, which counts the worker's ticks and the owner's polls
// and only naps for a moment, so the tests see exact tick counts and run in
// milliseconds.
std::atomic<uint32_t> gTicks{0};
std::atomic<uint32_t> gPolls{0};

void CountingSleep(uint32_t milliseconds) {
    const BackgroundWorkerPacing cReal;
    if (milliseconds == cReal.tickMilliseconds) ++gTicks;
    if (milliseconds == cReal.acknowledgementPollMilliseconds) {
        ++gPolls;
        // The owner's polls give the worker thread time to answer even on a
        // loaded machine: 30 polls wait up to 1.5 s, not a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

BackgroundWorkerPacing CountingPacing() {
    BackgroundWorkerPacing pacing;
    pacing.sleep = &CountingSleep;
    return pacing;
}

// A worker whose DoWork records the tick it ran on and returns a chosen
// wait, or throws, or blocks at a gate.
class TickWorker : public BackgroundWorker {
public:
    enum class Then { ReturnWait, Interrupt, Throw };

    TickWorker(bool startPaused, uint32_t wait) : BackgroundWorker(startPaused, CountingPacing()), m_wait(wait) {}

    uint32_t DoWork() override {
        threadevents::ThreadTag() = m_tag;
        entered = true;
        while (!gateOpen.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back(gTicks.load());
        }
        if (then == Then::Interrupt && Calls().size() == 1) throw InterruptWorkException();
        if (then == Then::Throw) throw 42;
        return m_wait;
    }

    std::vector<uint32_t> Calls() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    size_t CallCount() { return Calls().size(); }
    int Tag() const { return m_tag; }

    std::atomic<bool> entered{false};
    std::atomic<bool> gateOpen{true};
    std::atomic<Then> then{Then::ReturnWait};

private:
    const uint32_t m_wait;
    const int m_tag = threadevents::NewTag();
    std::mutex m_lock;
    std::vector<uint32_t> m_calls;
};

class BackgroundWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        threadevents::InstallExitRecorder();
        gTicks = 0;
        gPolls = 0;
    }
    // Shuts the worker down and waits until its thread has run its exit
    // routines, so that no test leaves a thread behind.
    static void End(TickWorker& worker) {
        ASSERT_TRUE(worker.Shutdown(30));
        ASSERT_TRUE(WaitUntil([&] { return threadevents::Happened(worker.Tag(), "exit"); }));
    }
    // The ticks between consecutive DoWork calls.
    static std::vector<uint32_t> Gaps(const std::vector<uint32_t>& calls) {
        std::vector<uint32_t> gaps;
        for (size_t i = 1; i < calls.size(); ++i) gaps.push_back(calls[i] - calls[i - 1]);
        return gaps;
    }
};

TEST_F(BackgroundWorkerTest, WaitIsCountedInTicks) {
    struct {
        uint32_t wait;
        uint32_t gap;
    } rows[] = {{250, 3}, {0, 1}, {99, 1}, {100, 1}, {200, 2}, {1000, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wait);
        gTicks = 0;
        TickWorker worker(false, row.wait);
        worker.Launch();
        ASSERT_TRUE(WaitUntil([&] { return worker.CallCount() >= 4; }));
        End(worker);
        std::vector<uint32_t> gaps = Gaps(worker.Calls());
        for (uint32_t gap : gaps) EXPECT_EQ(gap, row.gap);
    }
}

TEST_F(BackgroundWorkerTest, PauseAndResume) {
    TickWorker worker(false, 0);
    worker.Launch();
    ASSERT_TRUE(WaitUntil([&] { return worker.CallCount() >= 2; }));
    EXPECT_FALSE(worker.Paused());
    ASSERT_TRUE(worker.Pause(30));
    EXPECT_TRUE(worker.Paused());
    size_t calls = worker.CallCount();
    // The ticks go on while paused, DoWork does not.
    uint32_t ticks = gTicks.load();
    ASSERT_TRUE(WaitUntil([&] { return gTicks.load() >= ticks + 5; }));
    EXPECT_EQ(worker.CallCount(), calls);
    ASSERT_TRUE(worker.Resume(30));
    EXPECT_FALSE(worker.Paused());
    ASSERT_TRUE(WaitUntil([&] { return worker.CallCount() >= calls + 2; }));
    // A second pause is acknowledged afresh, not by the earlier answer.
    {
        PauseBackgroundWorker pause(worker, 30);
        EXPECT_TRUE(worker.Paused());
        calls = worker.CallCount();
        ticks = gTicks.load();
        ASSERT_TRUE(WaitUntil([&] { return gTicks.load() >= ticks + 3; }));
        EXPECT_EQ(worker.CallCount(), calls);
    }
    EXPECT_FALSE(worker.Paused());
    ASSERT_TRUE(WaitUntil([&] { return worker.CallCount() >= calls + 1; }));
    End(worker);
    EXPECT_TRUE(worker.ShutdownDone());
}

TEST_F(BackgroundWorkerTest, StartsPausedUntilResumed) {
    TickWorker worker(true, 0);
    // Paused before its thread runs: an owner may apply settings at once.
    EXPECT_TRUE(worker.Paused());
    EXPECT_FALSE(TickWorker(false, 0).Paused());
    worker.Launch();
    ASSERT_TRUE(WaitUntil([] { return gTicks.load() >= 5; }));
    EXPECT_EQ(worker.CallCount(), 0u);
    EXPECT_TRUE(worker.Paused());
    ASSERT_TRUE(worker.Resume(30));
    ASSERT_TRUE(WaitUntil([&] { return worker.CallCount() >= 1; }));
    End(worker);
}

// Shutdown(0) answers at once; a worker stuck in DoWork leaves Shutdown(30)
// false after 30 polls, and the request stays to be acted on later.
TEST_F(BackgroundWorkerTest, ShutdownWaitsAtMostItsSeconds) {
    TickWorker worker(false, 0);
    worker.gateOpen = false;
    worker.Launch();
    ASSERT_TRUE(WaitUntil([&] { return worker.entered.load(); }));
    EXPECT_FALSE(worker.Shutdown(0));
    EXPECT_EQ(gPolls.load(), 0u);
    EXPECT_FALSE(worker.Shutdown(30));
    EXPECT_EQ(gPolls.load(), 30u);
    EXPECT_FALSE(worker.Pause(2));
    EXPECT_EQ(gPolls.load(), 32u);
    worker.gateOpen = true;
    ASSERT_TRUE(WaitUntil([&] { return worker.ShutdownDone(); }));
    gPolls = 0;
    EXPECT_TRUE(worker.Shutdown(30));
    EXPECT_EQ(gPolls.load(), 0u);
    EXPECT_EQ(worker.CallCount(), 1u);
    End(worker);
}

TEST_F(BackgroundWorkerTest, InterruptCallsAgainOnTheNextTick) {
    TickWorker worker(false, 1000);
    worker.then = TickWorker::Then::Interrupt;
    worker.Launch();
    ASSERT_TRUE(WaitUntil([&] { return worker.CallCount() >= 3; }));
    End(worker);
    std::vector<uint32_t> gaps = Gaps(worker.Calls());
    EXPECT_EQ(gaps[0], 1u);   // interrupted: the next tick
    EXPECT_EQ(gaps[1], 10u);  // then 1000 ms as asked
}

// Any other exception ends the worker thread without a shutdown
// acknowledgement; DoWork is not called again.
TEST_F(BackgroundWorkerTest, OtherExceptionsEndTheWorker) {
    TickWorker worker(false, 0);
    worker.then = TickWorker::Then::Throw;
    worker.Launch();
    ASSERT_TRUE(WaitUntil([&] { return threadevents::Happened(worker.Tag(), "exit"); }));
    EXPECT_FALSE(worker.Shutdown(3));
    EXPECT_FALSE(worker.ShutdownDone());
    EXPECT_EQ(worker.CallCount(), 1u);
}

// With the real sleep, a worker waits for its work to be due or for a
// request, not tick by tick: while it waits nothing sleeps through
// MilliSecondSleep at all, a pause, a resume and the shutdown are answered
// at once, and the work comes as many ticks apart as asked.
std::atomic<uint32_t> gNaps{0};

class RealWorker : public BackgroundWorker {
public:
    explicit RealWorker(uint32_t wait) : BackgroundWorker(false), m_wait(wait) {}
    uint32_t DoWork() override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::chrono::steady_clock::now());
        return m_wait;
    }
    std::vector<std::chrono::steady_clock::time_point> Calls() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    const uint32_t m_wait;
    std::mutex m_lock;
    std::vector<std::chrono::steady_clock::time_point> m_calls;
};

TEST_F(BackgroundWorkerTest, RealSleepWaitsForWorkOrARequestWithoutTicking) {
    gNaps = 0;
    MilliSecondSleepCallsOverride watch;
    watch.Calls().Sleep = [](unsigned seconds) -> unsigned {
        ++gNaps;
        return sleep(seconds);
    };
    watch.Calls().Wait = [](timeval* timeout) {
        ++gNaps;
        return select(0, nullptr, nullptr, nullptr, timeout);
    };
    constexpr uint32_t cAnHour = 3600 * 1000;
    RealWorker worker(cAnHour);
    worker.Launch();
    ASSERT_TRUE(WaitUntil([&] { return worker.Calls().size() == 1; }));
    // Three ticks' time: the tick loop would have slept three times.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(gNaps.load(), 0u);
    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker.Pause(30));
    ASSERT_TRUE(worker.Resume(30));
    ASSERT_TRUE(worker.Shutdown(30));
    // Each answer came without a one-second poll of the owner.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(worker.Calls().size(), 1u);
    EXPECT_EQ(gNaps.load(), 0u);
}

TEST_F(BackgroundWorkerTest, RealSleepCallsAgainAfterTheWholeTicksAsked) {
    // 150 ms are two ticks.
    RealWorker worker(150);
    worker.Launch();
    ASSERT_TRUE(WaitUntil([&] { return worker.Calls().size() >= 3; }));
    ASSERT_TRUE(worker.Shutdown(30));
    std::vector<std::chrono::steady_clock::time_point> calls = worker.Calls();
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i] - calls[i - 1], std::chrono::milliseconds(200));
}

}  // namespace
