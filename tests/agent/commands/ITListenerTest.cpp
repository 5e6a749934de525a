// The UDP command listener on a real socket inside a network namespace of
// its own, fed by Python's socket and struct: the datagram forms, the window
// of recent ids, the forwarding forms, the step's limits and the listener's
// log lines.
#include "agent/commands/ITListener.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "agent/commands/NetworkNamespace.h"
#include "uilink/IOMan.h"
#include "uilink/UICommandData.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UILogData.h"
#include "support/SimulatedClock.h"

namespace {

using listenertest::InIsolatedNetwork;
using listenertest::SendDatagrams;

constexpr uint16_t cPort = 6603;
constexpr uint32_t cLoopback = 0x7F000001;

SimulatedClock gClock{Instant(1700000000LL * 1000000)};

// What the I/O manager was given, one line each: "command C A1 A2 ID",
// "log TEXT" or "debug TEXT" (a forwarding line, its time cut off).
std::string Drain(UIDataQueue& queue) {
    std::deque<std::unique_ptr<UIData>> records;
    queue.ReadMessages(records);
    std::string text;
    for (const auto& record : records) {
        if (const auto* command = dynamic_cast<const UICommandData*>(record.get())) {
            const ControlCommand& c = command->command;
            text += "command " + std::to_string(c.command) + " " + std::to_string(c.argument1) + " " +
                    std::to_string(c.argument2) + " " + std::to_string(c.messageId) + "\n";
        } else if (const auto* log = dynamic_cast<const UILogData*>(record.get())) {
            std::string line = log->text;
            if (log->debug) line = "debug " + line.substr(line.find(": ") + 2);
            else line = "log " + line;
            text += line + "\n";
        }
    }
    return text;
}

ClientWOLForwardingParameters Forwarding() {
    ClientWOLForwardingParameters parameters;
    parameters.forwardingEnabled = true;
    parameters.debugLogging = true;
    parameters.adapterAddress = cLoopback;
    parameters.subnetAddress = 0x7F000000;
    parameters.subnetMask = 0xFF000000;
    parameters.packetsPerSecond = 10;
    parameters.relayAddress = cLoopback;
    return parameters;
}

// A listener with the I/O manager it reports to, in the caller's namespace.
struct Scene {
    ClockOverride clock{gClock};
    UIDataQueue queue;
    IOMan manager{queue, queue, queue, IOManSettings{}};
    ITListener listener{manager};

    // Listens on the test port; what opening reported is left out.
    bool Open(const ClientWOLForwardingParameters& parameters = {}) {
        const bool opened = listener.ListenTo(cPort, parameters);
        Drain(queue);
        return opened;
    }
    // Sends the datagrams (none for an empty text), runs one step and
    // returns what reached the I/O manager during it.
    std::string Step(const std::string& datagrams) {
        if (!datagrams.empty() && SendDatagrams(std::to_string(cPort) + " " + datagrams) != 0) {
            return "sender failed\n";
        }
        listener.GetPendingMessage();
        return Drain(queue);
    }
};

// One step of a fresh listener in a fresh namespace over the datagrams.
std::string OneStep(const std::string& datagrams, const ClientWOLForwardingParameters& parameters = {}) {
    listenertest::IsolatedResult result = InIsolatedNetwork([&] {
        Scene scene;
        if (!scene.Open(parameters)) return std::string("no socket\n");
        return scene.Step(datagrams);
    });
    EXPECT_EQ(result.exitCode, 0);
    return result.text;
}

TEST(ITListenerTest, CommandFormsAndRepeatWindow) {
    struct Case {
        const char* name;
        std::string datagrams;
        std::string expected;
    } cases[] = {
        {"exact ZIV10 queued", "ziv10:7:4:1234", "command 4 1234 0 7\n"},
        {"ZIV10 of 17 or 22 bytes ignored", "len=17/ziv10:7:4:1 len=22/ziv10:8:4:1", ""},
        {"ZIV10 with another trailer ignored", "len=21/len=17/ziv10:7:4:1", ""},
        {"same datagram twice gives one", "ziv10:9:4:5 ziv10:9:4:5", "command 4 5 0 9\n"},
        {"id leaves the window after five more",
         "ziv10:1:4:1 ziv10:2:4:2 ziv10:3:4:3 ziv10:4:4:4 ziv10:5:4:5 ziv10:6:4:6 "
         "ziv10:2:4:9 ziv10:3:4:9 ziv10:4:4:9 ziv10:5:4:9 ziv10:6:4:9 ziv10:1:4:11",
         "command 4 1 0 1\ncommand 4 2 0 2\ncommand 4 3 0 3\ncommand 4 4 0 4\ncommand 4 5 0 5\n"
         "command 4 6 0 6\ncommand 4 11 0 1\n"},
        {"an equal command still queued is replaced", "ziv10:30:4:7 ziv10:31:4:8 ziv10:32:4:7",
         "command 4 7 0 32\ncommand 4 8 0 31\n"},
        {"command 21 dropped, its id kept", "ziv10:40:21:0 ziv10:40:4:0 ziv10:41:20:3",
         "command 20 3 0 41\n"},
        {"ZIV11 queued whatever its command", "ziv11:50:30:1:2", "command 30 1 2 50\n"},
        {"ZIV10 and ZIV11 share the window", "ziv10:60:4:0 ziv11:60:30:1:2", "command 4 0 0 60\n"},
        {"forwarding forms ignored with forwarding off",
         "ziv12:1:20:127.0.0.0:8:001a2b3c4d5e wol:001a2b3c4d5e", ""},
        {"empty datagrams do not end the step", "empty empty empty ziv10:70:4:0", "command 4 0 0 70\n"},
        {"a datagram over 512 bytes ends the step", "big:600 ziv10:80:4:0", ""},
        {"512 bytes are read whole", "big:512 ziv10:81:4:0", "command 4 0 0 81\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OneStep(c.datagrams), c.expected);
    }
}

TEST(ITListenerTest, OversizedDatagramLeavesTheRestForTheNextStep) {
    listenertest::IsolatedResult result = InIsolatedNetwork([] {
        Scene scene;
        scene.Open();
        std::string text = "first\n" + scene.Step("big:513 ziv10:90:4:0");
        return text + "second\n" + scene.Step("");
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.text, "first\nsecond\ncommand 4 0 0 90\n");
}

TEST(ITListenerTest, OneStepReadsAtMost64Datagrams) {
    listenertest::IsolatedResult result = InIsolatedNetwork([] {
        Scene scene;
        scene.Open();
        std::string datagrams;
        // Distinct arguments: equal commands would replace each other.
        for (int id = 1; id <= 100; ++id) datagrams += " ziv10:" + std::to_string(id) + ":4:" + std::to_string(id);
        std::string counts;
        for (int step = 0; step < 3; ++step) {
            const std::string text = scene.Step(step == 0 ? datagrams.substr(1) : "");
            counts += std::to_string(std::count(text.begin(), text.end(), '\n')) + " ";
        }
        return counts;
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.text, "64 36 0 ");
}

// What the I/O manager waits for between steps: the socket while the last
// step left no input behind, and the former fixed cycle after a step that
// used its whole budget and while forwarding runs.
TEST(ITListenerTest, TheWaitFollowsTheSocketTheBudgetAndForwarding) {
    listenertest::IsolatedResult result = InIsolatedNetwork([] {
        Scene scene;
        const auto wait = [&scene](const char* when) {
            const uint32_t due = scene.listener.StepDueMilliseconds();
            return std::string(when) + (scene.listener.WaitDescriptor() >= 0 ? " socket" : " none") + " " +
                   (due == UDPCommandListener::cNoStepDue ? std::string("input") : std::to_string(due)) + "\n";
        };
        std::string text = wait("closed");
        scene.Open();
        text += wait("open");
        std::string datagrams;
        for (int id = 1; id <= 100; ++id) datagrams += " ziv10:" + std::to_string(id) + ":4:" + std::to_string(id);
        scene.Step(datagrams.substr(1));
        text += wait("budget used");
        scene.Step("");
        text += wait("rest read");
        scene.Open(Forwarding());
        text += wait("forwarding");
        scene.listener.Shutdown();
        text += wait("shut down");
        return text;
    });
    EXPECT_EQ(result.exitCode, 0);
    const std::string cycle = std::to_string(IOMan::cCycleSleepMsec);
    EXPECT_EQ(result.text, "closed none input\nopen socket input\nbudget used none " + cycle +
                               "\nrest read socket input\nforwarding socket " + cycle + "\nshut down none input\n");
}

TEST(ITListenerTest, ForwardRequestsOnlyFromTheRelay) {
    struct Case {
        const char* name;
        std::string datagrams;
        std::string expected;
    } cases[] = {
        {"first request with id 0 handled", "ziv12:0:20:127.0.0.0:8:001a2b3c4d5e",
         "debug Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.\n"},
        {"first request with id 4294967295 handled, its repeat not",
         "ziv12:4294967295:20:127.0.0.0:8:001a2b3c4d5e ziv12:4294967295:20:127.0.0.0:8:0000000000aa",
         "debug Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.\n"},
        {"a known address is logged, not added",
         "ziv12:1:20:127.0.0.0:8:001a2b3c4d5e ziv12:2:20:127.0.0.0:8:001a2b3c4d5e",
         "debug Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.\n"
         "debug Recv wolf packet(already in table) 00-1a-2b-3c-4d-5e, pending.\n"},
        {"from another address dropped with one line",
         "--from 127.0.0.2 ziv12:1:20:127.0.0.0:8:001a2b3c4d5e",
         "log Ignored a wake-on-lan forward request from 127.0.0.2, which is not the registered relay\n"},
        {"another subnet or slot count changes nothing",
         "ziv12:1:20:10.0.0.0:8:001a2b3c4d5e ziv12:2:19:127.0.0.0:8:001a2b3c4d5e", ""},
        {"a subnet with host bits set is refused", "ziv12:1:20:127.0.0.1:8:001a2b3c4d5e", ""},
        {"another agent's magic packet", "--from 127.0.0.9 wol:001a2b3c4d5e",
         "debug Recv magic packet(add not pending)\n"},
        {"own magic packet", "wol:001a2b3c4d5e:password", "debug Recv magic packet(ignore self).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OneStep(c.datagrams, Forwarding()), c.expected);
    }
}

TEST(ITListenerTest, SetupAndShutdownLines) {
    listenertest::IsolatedResult result = InIsolatedNetwork([] {
        ClockOverride clock{gClock};
        UIDataQueue queue;
        IOMan manager(queue, queue, queue, IOManSettings{});
        std::string text;
        {
            ITListener listener(manager);
            text += std::to_string(listener.ListenTo(cPort, {})) + "\n";
            ITListener second(manager);
            bool opened = second.ListenTo(cPort, {});
            text += std::to_string(opened) + " " + std::to_string(static_cast<int>(second.State())) + "\n";
            second.GetPendingMessage();
            text += std::to_string(listener.ListenTo(cPort + 1, {})) + "\n";
            listener.Shutdown();
            listener.Shutdown();
        }
        return text + Drain(queue);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.text,
              "1\n0 4\n1\n"
              "log SetupListener completed successfully\n"
              "log ListenerState: BindFailed\n"
              "log ShutdownListener\n"
              "log ShutdownListener\n"
              "log SetupListener completed successfully\n"
              "log ShutdownListener\n");
}

TEST(ITListenerTest, WindowSurvivesReopen) {
    listenertest::IsolatedResult result = InIsolatedNetwork([] {
        Scene scene;
        scene.Open();
        scene.Step("ziv10:5:4:0");
        scene.Open();
        return scene.Step("ziv10:5:4:0 ziv10:6:4:0");
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.text, "command 4 0 0 6\n");
}

TEST(ITListenerTest, FactoryBuildsAnITListener) {
    UIDataQueue queue;
    IOMan manager(queue, queue, queue, IOManSettings{});
    std::unique_ptr<UDPCommandListener> listener = MakeITListener(manager);
    ASSERT_NE(dynamic_cast<ITListener*>(listener.get()), nullptr);
    EXPECT_EQ(&static_cast<ITListener&>(*listener).Manager(), &manager);
}

}  // namespace
