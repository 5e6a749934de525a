// The I/O manager tests' scene: a data folder with the UI cache and session
// directories, three record queues of its own, a manager whose UI program is
// the fake UI in its scripted mode (scripted_ui.py) over real pipes, the
// channel clock replaced by one the test moves, and the console user named
// by the test. The test thread plays the manager's thread: Cycle() runs the
// loop's steps once, so nothing moves unless the test moves it; waiting is
// only for what the fake UI does (polls with a deadline).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "tests/uilink/ChannelFixture.h"
#include "uilink/ConsoleUserCache.h"
#include "uilink/IOMan.h"
#include "uilink/SessionInfo.h"
#include "uilink/UIChannelCalls.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UIUserLoginData.h"

namespace uilinktest {

// One message element the fake UI read, as it summed it up.
struct SeenMessage {
    int instance = 0;
    int document = 0;
    std::string name;
    std::map<std::string, std::string> fields;

    std::string Field(const std::string& path) const {
        const auto found = fields.find(path);
        return found == fields.end() ? std::string("<absent>") : found->second;
    }
};


class IOManScene {
public:
    explicit IOManScene(const std::string& user = "nobody", IOManSettings settings = {},
                        const std::string& script = "")
        : m_data(m_root / "__ZIVData"), m_cache(m_data + "/__UICache"), m_sessions(m_data + "/__UISession") {
        ::chmod(m_root.Path().c_str(), 0755);
        ::mkdir(m_data.c_str(), 0755);
        ::mkdir(m_cache.c_str(), 0755);
        ::mkdir(m_sessions.c_str(), 0777);
        ::chmod(m_sessions.c_str(), 0777);
        m_record = m_root / "record";
        ::mkdir(m_record.c_str(), 0777);
        ::chmod(m_record.c_str(), 0777);
        testsupport::WriteWholeFile(m_record + "/ui-script", script);
        for (const char* page : {"_noselection.html", "_currentDashboard.html", "_currentTechnician.html"}) {
            testsupport::WriteWholeFile(m_cache + "/" + page, std::string("<html>") + page + "</html>");
        }
        settings.program = FileLocation(FakeUIPath().c_str());
        settings.cacheDirectory = FileLocation(m_cache.c_str());
        settings.sessionDirectory = FileLocation(m_sessions.c_str());
        settings.uiArgument = m_record;
        m_manager = std::make_unique<IOMan>(m_fromMain, m_toMain, m_commands, settings);
        StoreLocalUserOnConsole(user.c_str());
    }
    ~IOManScene() {
        StoreLocalUserOnConsole("");
        SessionInfo::RefreshList();
        EndManager();
    }
    IOManScene(const IOManScene&) = delete;
    IOManScene& operator=(const IOManScene&) = delete;

    IOMan& Manager() { return *m_manager; }
    UIDataQueue& FromMain() { return m_fromMain; }
    const std::string& Cache() const { return m_cache; }
    const std::string& Sessions() const { return m_sessions; }
    const std::string& Record() const { return m_record; }
    UIChannelCalls& Calls() { return m_calls.Calls(); }

    void Advance(int64_t seconds) { m_clock->Advance(TimeInterval::Seconds(seconds)); }
    Instant Now() const { return m_clock->Now(); }

    void Post(std::unique_ptr<UIData> record) { m_fromMain.WriteMessage(std::move(record)); }

    // The loop's steps, once, in the thread's order.
    void Cycle() {
        m_manager->RefreshIOChannels();
        m_manager->InitializeNewIOChannels();
        m_manager->Process_UIMain_To_IOMan(nullptr);
        m_manager->Process_IThread_To_IOMan();
        m_manager->EnforceDeadlines();
        // Every channel the manager makes is held until the scene ends, so
        // that a test may look at one the manager removed.
        for (IOChannel* channel : m_manager->Channels()) {
            if (std::find(m_known.begin(), m_known.end(), channel) != m_known.end()) continue;
            channel->AddReference();
            m_known.push_back(channel);
        }
    }
    // Cycles until condition holds (or the patience runs out).
    template <typename Condition>
    bool CycleUntil(Condition condition) {
        return WaitFor([&] {
            Cycle();
            return condition();
        });
    }

    // What the manager posted for the main thread so far, in order, taken
    // out of the queue into the scene's list.
    std::deque<std::unique_ptr<UIData>>& ToMain() {
        std::deque<std::unique_ptr<UIData>> taken;
        m_toMain.ReadMessages(taken);
        for (auto& record : taken) m_posted.push_back(std::move(record));
        return m_posted;
    }
    // The posted records of that type, oldest first (they stay posted).
    template <typename R>
    std::vector<R*> Posted(uint32_t type) {
        std::vector<R*> found;
        for (auto& record : ToMain()) {
            if (record->Type() == type) found.push_back(dynamic_cast<R*>(record.get()));
        }
        return found;
    }

    // The fake UI's summary of every message it read.
    std::vector<SeenMessage> Seen() const {
        std::vector<SeenMessage> seen;
        std::istringstream lines(testsupport::PathExists(m_record + "/messages")
                                     ? testsupport::ReadWholeFile(m_record + "/messages")
                                     : std::string());
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> parts;
            std::istringstream cells(line);
            std::string cell;
            while (std::getline(cells, cell, '\t')) parts.push_back(cell);
            if (parts.size() < 3) continue;
            SeenMessage message;
            message.instance = std::stoi(parts[0]);
            message.document = std::stoi(parts[1]);
            message.name = parts[2];
            for (size_t i = 3; i < parts.size(); ++i) {
                const size_t equals = parts[i].find('=');
                message.fields[parts[i].substr(0, equals)] = parts[i].substr(equals + 1);
            }
            seen.push_back(std::move(message));
        }
        return seen;
    }
    // The names of the messages instance k of the fake UI read, in order.
    std::vector<std::string> SeenNames(int instance) const {
        std::vector<std::string> names;
        for (const SeenMessage& message : Seen()) {
            if (message.instance == instance) names.push_back(message.name);
        }
        return names;
    }
    size_t CountSeen(int instance, const std::string& name) const {
        size_t count = 0;
        for (const SeenMessage& message : Seen()) count += message.instance == instance && message.name == name;
        return count;
    }
    // How many times the fake UI was started.
    int Starts() const {
        const std::string file = m_record + "/starts";
        return testsupport::PathExists(file) ? std::stoi(testsupport::ReadWholeFile(file)) : 0;
    }

    // The fake UI sends these bytes as one frame.
    void SendFromUI(const std::string& body) {
        const std::string name = std::to_string(1000 + m_sent++);
        testsupport::WriteWholeFile(m_record + "/.staged" + name, body);
        ::chmod((m_record + "/.staged" + name).c_str(), 0666);
        ::rename((m_record + "/.staged" + name).c_str(), (m_record + "/out-" + name).c_str());
    }
    void SendDocument(const std::string& messages, const std::string& root = "UIToClient") {
        SendFromUI("<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + ">" + messages + "</" + root + ">");
    }
    // Every frame the test had the fake UI send was sent.
    bool AllSent() const {
        for (int i = 0; i < m_sent; ++i) {
            if (!testsupport::PathExists(m_record + "/sent-" + std::to_string(1000 + i))) return false;
        }
        return true;
    }
    // The fake UI exits (status 3).
    void KillUI() { testsupport::WriteWholeFile(m_record + "/die", ""); }

    // Cycles until instance k of the fake UI is up and initialised (it read
    // its "InitializationInfo").
    bool UIReady(int instance) {
        const bool ready = CycleUntil([&] { return CountSeen(instance, "InitializationInfo") > 0; });
        if (!ready) {
            for (auto& record : ToMain()) {
                if (record->Type() == UIDataType::UserLogin || record->Type() == UIDataType::SessionError) {
                    const auto& login = dynamic_cast<const UIUserLoginData&>(*record);
                    ADD_FAILURE() << "type " << record->Type() << " code " << login.status.code << "."
                                  << login.status.detail << " user " << login.userName;
                }
            }
            ADD_FAILURE() << "starts " << Starts() << " channels " << m_manager->Channels().size();
        }
        return ready;
    }

    // The manager's end as its thread's: every channel killed and its pipe
    // threads waited for (they use the calls table the scene puts back).
    // The manager holds the channels it removed until their threads let go,
    // so with the scene's own references dropped it tells when they all did.
    void EndManager() {
        if (!m_manager) {
            ReleaseKnown();
            return;
        }
        for (IOChannel* channel : m_known) {
            IOChannelStatus reason;
            channel->Kill(reason);
        }
        ReleaseKnown();
        EXPECT_TRUE(WaitFor([&] { return m_manager->ChannelThreadsEnded(); })) << "pipe threads still running";
        m_manager.reset();
    }
    // The manager, for a test that ends it on a thread of its own; the
    // scene then only lets go of its channel references.
    std::unique_ptr<IOMan> TakeManager() { return std::move(m_manager); }

private:
    void ReleaseKnown() {
        for (IOChannel* channel : m_known) channel->RemoveReference();
        m_known.clear();
    }

    testsupport::TempDir m_root;
    std::string m_data;
    std::string m_cache;
    std::string m_sessions;
    std::string m_record;
    UIChannelCallsOverride m_calls;
    // The process's clock, from the real time's whole second (as the agent's
    // starts); it moves only when the test moves it.
    SimulatedClockOverride m_clock{Instant(Instant::Now().WholeSeconds() * TimeInterval::cMicrosecondsPerSecond)};
    UIDataQueue m_fromMain;
    UIDataQueue m_toMain;
    UIDataQueue m_commands;
    std::unique_ptr<IOMan> m_manager;
    std::deque<std::unique_ptr<UIData>> m_posted;
    std::vector<IOChannel*> m_known;
    int m_sent = 0;
};

}  // namespace uilinktest
