// The I/O manager's thread sleeps between cycles until something comes: with
// the channel clock stopped no timer falls due, so every cycle after the
// first is one that a record, a datagram, a channel's kill or a stop woke.
// The next timer (the channel check) is three seconds away; "at once" is
// checked as well within that.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>

#include "runtime/control/ThreadKiller.h"
#include "support/SimulatedClock.h"
#include "runtime/threads/MilliSecondSleep.h"
#include "tests/uilink/ChannelFixture.h"
#include "uilink/CommandListenerHooks.h"
#include "uilink/IOChannel.h"
#include "uilink/IOMan.h"
#include "uilink/UDPCommandListener.h"
#include "uilink/UIActionData.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UIMainInterface.h"

namespace {

// Well within the channel check's three seconds, however slow the build.
constexpr auto cPrompt = std::chrono::milliseconds(1500);

// The channel clock stands still: no timer of the manager falls due.
constexpr Instant cStoppedNow(1798372800LL * TimeInterval::cMicrosecondsPerSecond);

template <typename Condition>
bool Within(std::chrono::milliseconds patience, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A listener on a UDP socket of its own on 127.0.0.1: each step reads what
// waits and counts the datagrams.
class CountingListener : public UDPCommandListener {
public:
    static inline std::atomic<int> datagrams{0};
    static inline std::atomic<uint16_t> port{0};

    CountingListener() : m_socket(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    ~CountingListener() override { close(m_socket); }
    bool ListenTo(uint16_t, const ClientWOLForwardingParameters&) override { return true; }
    void Shutdown() override {}
    void GetPendingMessage() override {
        char buffer[64];
        while (recv(m_socket, buffer, sizeof buffer, 0) >= 0) ++datagrams;
    }
    int WaitDescriptor() const override { return m_socket; }

    static std::unique_ptr<UDPCommandListener> Make(IOMan&) { return std::make_unique<CountingListener>(); }

private:
    int m_socket;
};

class IOManWaitThread : public ::testing::Test {
protected:
    IOManWaitThread() {
        CountingListener::datagrams = 0;
        CountingListener::port = 0;
        m_listenerHooks.Hooks().MakeCommandListener = &CountingListener::Make;
        // Nobody is on the console: no program runs.
        IOManSettings settings;
        settings.program = FileLocation("/nonexistent/XZIVClientUI");
        m_manager = std::make_unique<IOMan>(m_fromMain, m_toMain, m_commands, settings);
    }
    ~IOManWaitThread() override {
        if (m_manager) {
            m_manager->RequestStop();
            EXPECT_TRUE(uilinktest::WaitFor([&] { return m_manager->Finished(); }));
        }
        m_manager.reset();
    }

    // Starts the thread and waits until its first cycle is over and its
    // listener bound.
    void Start() {
        ASSERT_TRUE(m_manager->StartThread());
        ASSERT_TRUE(uilinktest::WaitFor([&] { return m_manager->Cycles() >= 1 && CountingListener::port != 0; }));
    }

    SimulatedClockOverride m_clock{cStoppedNow};
    HookOverride<CommandListenerHooks> m_listenerHooks;
    UIDataQueue m_fromMain;
    UIDataQueue m_toMain;
    UIDataQueue m_commands;
    std::unique_ptr<IOMan> m_manager;
};

TEST_F(IOManWaitThread, AnIdleManagerDoesNotTurnOnItsOwn) {
    Start();
    const uint64_t before = m_manager->Cycles();
    // Three turns of the former fixed 100 ms cycle.
    MilliSecondSleep(300);
    EXPECT_EQ(m_manager->Cycles(), before);
}

TEST_F(IOManWaitThread, ARecordFromTheMainThreadWakesIt) {
    Start();
    ActionRequestContent request;
    request.id = 5;
    request.needsUser = true;
    m_fromMain.WriteMessage(std::make_unique<UIActionData>(request));
    std::deque<std::unique_ptr<UIData>> answers;
    ASSERT_TRUE(Within(cPrompt, [&] {
        m_toMain.ReadMessages(answers);
        return !answers.empty();
    }));
    EXPECT_EQ(answers.front()->Type(), UIDataType::Action);
}

TEST_F(IOManWaitThread, ADatagramWakesIt) {
    Start();
    const int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(CountingListener::port.load());
    ASSERT_EQ(sendto(sender, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    EXPECT_TRUE(Within(cPrompt, [] { return CountingListener::datagrams.load() == 1; }));
    close(sender);
}

TEST_F(IOManWaitThread, AChannelsKillWakesIt) {
    Start();
    const uint64_t before = m_manager->Cycles();
    IOChannel* channel = new IOChannel(7, m_manager->IncomingQueue(), *m_manager, "nobody");
    channel->AddReference();
    channel->Kill(IOChannelStatus{});
    EXPECT_TRUE(Within(cPrompt, [&] { return m_manager->Cycles() > before; }));
    channel->RemoveReference();
}

TEST_F(IOManWaitThread, AStopWakesIt) {
    Start();
    m_manager->RequestStop();
    EXPECT_TRUE(Within(cPrompt, [&] { return m_manager->Finished(); }));
}

// TerminateUI's steps on the main thread, counted; the others sleep for real.
struct MainSleeps {
    static inline std::thread::id mainThread;
    static inline std::atomic<int> waits{0};
    static int Wait(timeval* timeout) {
        if (std::this_thread::get_id() == mainThread) ++waits;
        return MilliSecondSleepCalls::Real().Wait(timeout);
    }
};

TEST_F(IOManWaitThread, TerminateUIHasTheKillFlagSeenAtOnce) {
    Start();
    MilliSecondSleepCallsOverride sleeps;
    MainSleeps::mainThread = std::this_thread::get_id();
    MainSleeps::waits = 0;
    sleeps.Calls().Wait = &MainSleeps::Wait;
    IOMan::Install(std::move(m_manager));
    // As run control's stop leaves it: the flag alone, no RequestStop.
    ThreadKiller::m_kill = true;
    TerminateUI();
    ThreadKiller::m_kill = false;
    EXPECT_EQ(IOMan::The(), nullptr);
    // The thread ended within a few of TerminateUI's 100 ms steps, not at
    // the channel check three seconds on.
    EXPECT_LE(MainSleeps::waits.load(), 5);
}

}  // namespace
