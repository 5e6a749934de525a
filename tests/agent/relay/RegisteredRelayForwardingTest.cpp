// The relay a registration went through is the one the listener takes
// wake-on-LAN forward requests from, whenever the agent registers: two relays
// (registration services of Python's http.server) share one network
// namespace, the agent runs in another joined to it by a veth pair, and the
// service loop's registration step selects the failover relay, registers
// through it and configures the listener through run control. Each relay
// then sends a real forward request (built by Python's struct) from its own
// address, after the agent's first registration, after a switch to the other
// relay, and after a client reset dropped what the selection knew.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "agent/hooks/RunControlHooks.h"
#include "agent/commands/ITListener.h"
#include "agent/commands/NetworkNamespace.h"
#include "agent/relay/InnerRelaySelector.h"
#include "agent/relay/RegistrationManager.h"
#include "agent/relay/RelaySelector.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "formats/url/URL.h"
#include "reporting/usage/ClientMeasureLogger.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/control/ControlManager.h"
#include "runtime/control/RunControlHooks.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/processes/ProcessTable.h"
#include "support/AgentStateOverrides.h"
#include "support/EngineTestContext.h"
#include "support/NetworkNamespaces.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "uilink/IOMan.h"
#include "uilink/UIConnect.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UIListenConfigData.h"
#include "uilink/UILogData.h"

namespace {

using testsupport::BackgroundCommand;
using testsupport::NetworkNamespaces;

constexpr uint16_t cListenPort = 52311;
constexpr int cRelayPort = 8052;
const std::string cRelayA = "10.62.0.1";
const std::string cRelayB = "10.62.0.2";
const std::string cAgent = "10.62.0.10";
// The adapter the relays describe in their answers: the agent's on 10.62.0.0/24.
const std::string cAdapter = "02-00-0a-3e-00-0a_10.62.0.0/24_10.62.0.10_1";
// The root server no relay list names; never reached.
const std::string cSiteUrl = "http://10.62.0.99:" + std::to_string(cRelayPort) + "/sites/actionsite";
// More pauses than a registration step that can succeed ever takes, and the
// stop that ends one that cannot.
constexpr int cMostPauses = 8;
constexpr StopReason cGaveUp = 1;

// The process's clock stands still but for the registration step's pauses,
// which take no time, so that no send burst of the listener falls due and
// only the requests' own lines appear. A step that keeps failing is stopped
// instead of pausing forever.
SimulatedClock gClock{Instant(1700000000LL * 1000000)};
void CountPause(uint32_t) {
    const size_t pauses = gClock.SleepCalls().size();
    if (pauses > static_cast<size_t>(cMostPauses)) ControlManager::The().SetStopRequest(cGaveUp);
}

// Neither the root server nor a local relay runs on the agent's computer.
bool NoLocalService(const char*, Stringy&) { return false; }

// The listener's lines since the last call: "log TEXT" for its own,
// "debug TEXT" for a forwarding line (its time cut off).
std::string Drain(UIDataQueue& queue) {
    std::deque<std::unique_ptr<UIData>> records;
    queue.ReadMessages(records);
    std::string text;
    for (const auto& record : records) {
        const auto* log = dynamic_cast<const UILogData*>(record.get());
        if (!log) continue;
        text += log->debug ? "debug " + log->text.substr(log->text.find(": ") + 2) : "log " + log->text;
        text += "\n";
    }
    return text;
}

class RegisteredRelayForwarding : public testing::Test {
protected:
    void SetUp() override {
        relays = namespaces.Add("relays");
        agent = namespaces.Add("agent");
        namespaces.Link(relays, "vr", cRelayA + "/24", agent, "va", cAgent + "/24");
        namespaces.Run(relays, "ip addr add " + cRelayB + "/24 dev vr");
        relayA = StartRelay(cRelayA);
        relayB = StartRelay(cRelayB);
    }

    std::unique_ptr<BackgroundCommand> StartRelay(const std::string& address) {
        auto relay = std::make_unique<BackgroundCommand>(
            "exec ip netns exec " + relays + " " + testsupport::ShellQuote(ZIV_PYTHON) + " " +
            testsupport::ShellQuote(std::string(ZIV_TEST_SOURCE_DIR) + "/agent/relay/registration_relay.py") + " " +
            address + " " + std::to_string(cRelayPort) + " " + std::to_string(cListenPort) + " " + cAdapter);
        EXPECT_EQ(relay->ReadLine(), "ready") << address;
        return relay;
    }

    NetworkNamespaces namespaces;
    std::string relays;
    std::string agent;
    std::unique_ptr<BackgroundCommand> relayA;
    std::unique_ptr<BackgroundCommand> relayB;
};

// The agent's side, in a child inside the agent's namespace: its
// configuration, its registration step and its listener, fed as the I/O
// manager feeds it.
class Agent {
public:
    explicit Agent(const std::string& relays) : m_relays(relays) {
        // Run control reaches the UI link's queues and the selected relay
        // as agent start-up wires them.
        InstallRunControlHooks();
        testsupport::LoadBuiltEngine();
        RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
        AdviceListReceiver::context = &m_engine;
        // No interface: the requests carry no adapter of the test machine.
        m_engine.SetWorld({{"network.interfaces", ""}});
        gClock.SetSleepMovesTime(false);
        gClock.OnSleep(&CountPause);
        InnerRelaySelector::SetRelevanceEvaluationForTesting(&NoLocalService);
        SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingEnable", true);
        SetSettingValueBoolean("_ZIVClient_Comm_WakeOnLanForwardingDebugLogging", true);
        // The relay counts as selected once registered, unmeasured.
        SetSettingValueNumeric("_ZIVClient_RelaySelect_ManualMaximumTTLToPing", 0);
        SetSettingValueNumeric("_ZIVClient_Register_AttemptCount", 1);
        OptionsManager::The().SetActionSiteInfo(ConstData("http"), ConstData(("10.62.0.99:" +
                                                                             std::to_string(cRelayPort)).c_str()),
                                                static_cast<uint32_t>(cRelayPort));
    }
    ~Agent() {
        gClock.OnSleep(nullptr);
        InnerRelaySelector::SetRelevanceEvaluationForTesting(nullptr);
        AdviceListReceiver::context = nullptr;
    }

    // One registration step with the relay as the failover relay, then the
    // listen configurations it queued, applied in order; what it did, as a
    // line.
    std::string RegisterThrough(const std::string& relay) {
        gClock.ForgetSleeps();
        SetSettingValueString("_ZIVClient_RelaySelect_FailoverRelay",
                              ("http://" + relay + ":" + std::to_string(cRelayPort) + "/").c_str());
        const bool registered =
            RegisterAgent(URL(ConstData(cSiteUrl.c_str())), FileLocation(m_dir.Path().c_str()), false, m_logger);
        std::deque<std::unique_ptr<UIData>> records;
        MainToIOManagerQueue().ReadMessages(records);
        for (const auto& record : records) {
            const auto* config = dynamic_cast<const UIListenConfigData*>(record.get());
            if (!config) continue;
            if (config->listen)
                m_listener.ListenTo(config->port, config->parameters);
            else
                m_listener.Shutdown();
        }
        Drain(m_queue);
        const Stringy& server = OptionsManager::The().RelayControlServer();
        return std::string(registered ? "registered through " : "not registered, control server ") +
               std::string(server.CString(), server.GetLength()) + "\n";
    }

    // A forward request for the MAC from each relay, A's first, and what the
    // listener made of them in one step.
    std::string ForwardRequests(uint32_t id, const std::string& macA, const std::string& macB) {
        const std::string port = std::to_string(cListenPort);
        const std::string request = ":20:10.62.0.0:24:";
        if (listenertest::SendDatagrams(port + " --from " + cRelayA + " --to " + cAgent + " ziv12:" +
                                            std::to_string(id) + request + macA,
                                        m_relays) != 0 ||
            listenertest::SendDatagrams(port + " --from " + cRelayB + " --to " + cAgent + " ziv12:" +
                                            std::to_string(id + 1) + request + macB,
                                        m_relays) != 0)
            return "sender failed\n";
        m_listener.GetPendingMessage();
        return Drain(m_queue);
    }

    // What a client reset leaves of the selection: no selected relay, no
    // selection run.
    void ForgetSelection() {
        ControlManager::The().ClearSelectedRelay();
        SetSelectedHostSelectorEntry(HostSelectorEntry());
        RelaySelector::The().Uninitialize();
    }

private:
    std::string m_relays;
    ClockOverride m_clock{gClock};
    HookOverride<RunControlHooks> m_hooks;
    testsupport::TempDir m_dir;
    testconfig::ClientFileOverride m_clientFile{m_dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_clientLog;
    testsupport::EMsgOverride m_eventMessages{100, m_dir / "events.txt"};
    RelayConfigurationOverride m_relayConfiguration;
    ListenPortOverride m_listenPort;
    testsupport::SelectedRelayOverride m_selectedRelay;
    testsupport::RelaySelectorOverride m_selector;
    testsupport::UIQueuesOverride m_queues;
    testsupport::EvaluationContextOverride m_evaluationContext;
    testsupport::EngineTestContext m_engine;
    testsupport::TempDir m_proc;
    ProcessTable m_table{m_proc.Path().c_str()};
    ClientMeasureLogger m_logger{FileLocation((m_dir / "measure.log").c_str()),
                                 FileLocation((m_dir / "measure.tmp").c_str()),
                                 FileLocation((m_dir / "measure.tim").c_str()), 300, m_table};
    UIDataQueue m_queue;
    IOMan m_manager{m_queue, m_queue, m_queue, IOManSettings{}};
    ITListener m_listener{m_manager};
};

TEST_F(RegisteredRelayForwarding, TheRelayOfEachRegistrationIsTheOneForwardRequestsComeFrom) {
    testsupport::TempDir out;
    const std::string transcriptFile = out / "transcript";
    const int status = testsupport::RunInNetworkNamespace(agent, [&] {
        std::string transcript;
        {
            Agent client(relays);
            transcript += "first start: " + client.RegisterThrough(cRelayA);
            transcript += client.ForwardRequests(10, "0000000000a1", "0000000000b1");
            transcript += "switch: " + client.RegisterThrough(cRelayB);
            transcript += client.ForwardRequests(20, "0000000000a2", "0000000000b2");
            client.ForgetSelection();
            transcript += "after a reset: " + client.RegisterThrough(cRelayA);
            transcript += client.ForwardRequests(30, "0000000000a3", "0000000000b3");
        }
        testsupport::WriteWholeFile(transcriptFile, transcript);
        return 0;
    });
    ASSERT_EQ(status, 0);
    const std::string refusedA = "log Ignored a wake-on-lan forward request from " + cRelayA +
                                 ", which is not the registered relay\n";
    const std::string refusedB = "log Ignored a wake-on-lan forward request from " + cRelayB +
                                 ", which is not the registered relay\n";
    const std::string relayPort = ":" + std::to_string(cRelayPort) + "/\n";
    EXPECT_EQ(testsupport::ReadWholeFile(transcriptFile),
              "first start: registered through " + cRelayA + relayPort +
                  "debug Recv wolf packet(add) 00-00-00-00-00-a1, pending.\n" + refusedB +
                  "switch: registered through " + cRelayB + relayPort + refusedA +
                  "debug Recv wolf packet(add) 00-00-00-00-00-b2, pending.\n"
                  "after a reset: registered through " +
                  cRelayA + relayPort + "debug Recv wolf packet(add) 00-00-00-00-00-a3, pending.\n" + refusedB);
}

}  // namespace
