// The channel tests' scene: a data folder with the UI session directory, the
// I/O manager's incoming queue and counters, and a channel for one user,
// started against the fake UI (XZIVClientUI beside the test programs) over
// real pipes. Waiting is for what the far side does: polls with a deadline.
// A scene ends only after its channel's pipe threads did.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <string>

#include "runtime/threads/MilliSecondSleep.h"
#include "support/TestSupport.h"
#include "uilink/IOChannel.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UIMessageQueue.h"

namespace uilinktest {

inline constexpr auto cPatience = std::chrono::seconds(30);

inline std::string FakeUIPath() { return std::string(ZIV_TEST_BINARY_DIR) + "/XZIVClientUI"; }

inline std::string Text(const UIMessage& message) {
    if (message.text.IsNull()) return {};
    return std::string(reinterpret_cast<const char*>(message.text.Begin()), message.length);
}

// Waits until condition holds or the patience runs out; its last answer.
template <typename Condition>
bool WaitFor(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + cPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return condition();
        MilliSecondSleep(10);
    }
    return true;
}

class ChannelScene {
public:
    explicit ChannelScene(const std::string& user)
        : m_data(m_root / "__ZIVData"), m_sessions(m_data + "/__UISession"), m_manager(m_toMain) {
        ::chmod(m_root.Path().c_str(), 0755);
        ::mkdir(m_data.c_str(), 0755);
        ::mkdir(m_sessions.c_str(), 0777);
        ::chmod(m_sessions.c_str(), 0777);
        m_record = m_root / "record";
        ::mkdir(m_record.c_str(), 0777);
        ::chmod(m_record.c_str(), 0777);
        m_channel = new IOChannel(0, m_incoming, m_manager, user);
        m_channel->AddReference();
    }
    // Kills the channel and waits until its pipe threads have let go (each
    // holds a reference until it dropped its pipes): they use the scene's
    // queue and manager and the calls table a test may be about to put back.
    ~ChannelScene() {
        IOChannelStatus reason;
        m_channel->Kill(reason);
        EXPECT_TRUE(WaitFor([&] { return m_channel->GetRefCount() == 1; })) << "pipe threads still running";
        m_channel->RemoveReference();
    }
    ChannelScene(const ChannelScene&) = delete;
    ChannelScene& operator=(const ChannelScene&) = delete;

    IOChannel& Channel() { return *m_channel; }
    IOMan& Manager() { return m_manager; }
    UIDataQueue& ToMain() { return m_toMain; }
    const std::string& Sessions() const { return m_sessions; }
    std::string SessionFolder() const { return m_sessions + "/0"; }
    // The folder the fake UI records into when it is its argument.
    const std::string& Record() const { return m_record; }

    IOChannelStatus Start(const std::string& argument, UIEnableMode mode = UIEnableMode::All,
                          const std::string& program = FakeUIPath()) {
        const SessionInfo session(0, m_channel->UserName().c_str());
        return m_channel->Start(session, FileLocation(program.c_str()), FileLocation(m_sessions.c_str()), argument,
                                mode);
    }

    // Queues a cue (or, for an empty text, a zero-length message).
    void Post(const std::string& text) {
        UIMessage message(0, MakeUString<UTF8>(reinterpret_cast<const uint8_t*>(text.data()),
                                               reinterpret_cast<const uint8_t*>(text.data() + text.size())));
        m_channel->OutgoingQueue().WriteMessage(message);
    }

    // Takes what the reader queued until count messages are in hand.
    bool Receive(size_t count) {
        return WaitFor([&] {
            std::deque<UIMessage> taken;
            m_incoming.ReadMessages(taken);
            for (UIMessage& message : taken) m_received.push_back(std::move(message));
            return m_received.size() >= count;
        });
    }
    std::deque<UIMessage>& Received() { return m_received; }

    // The fake UI's three greeting frames: argv, environment, ids.
    bool Greeting() { return Receive(3); }

    bool WaitForKill() {
        return WaitFor([&] { return m_channel->Killed(); });
    }

private:
    testsupport::TempDir m_root;
    std::string m_data;
    std::string m_sessions;
    std::string m_record;
    UIMessageQueue m_incoming;
    UIDataQueue m_toMain;
    IOMan m_manager;
    IOChannel* m_channel = nullptr;
    std::deque<UIMessage> m_received;
};

}  // namespace uilinktest
