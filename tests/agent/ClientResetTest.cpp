// The client reset over the test relay's action site, each in a child: a
// soft and a hard reset from the same configuration differ only in the
// selected relay and the four relay settings; a masthead that no longer
// yields a site fails the reset with background evaluation running again.
// A reset while a shell-script action's child runs stops the action while
// its site and content are still loaded. Also the action-state block of the
// action that ran at the last stop.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "agent/hooks/AgentHooks.h"
#include "agent/ClientShutdown.h"
#include "agent/ClientWorld.h"
#include "agent/InterruptedAction.h"
#include "agent/MeasureLogStartup.h"
#include "agent/SiteSubscription.h"
#include "actions/downloads/DownloadConfiguration.h"
#include "actions/downloads/DownloadList.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "actions/lifecycle/ActiveAction.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/containers/ScopeExit.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/EMsg.h"
#include "runtime/processes/ProcessServices.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "support/TestRelay.h"

namespace {

using testsupport::ReadWholeFile;

testsupport::TestRelay* gRelay = nullptr;

// Every value of the file by section and key, effective dates left out
// (each run stamps its own).
std::map<std::string, std::string> Values(const std::string& text) {
    std::map<std::string, std::string> values;
    std::string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, line.find_last_not_of(" ", equals - 1) + 1);
        if (key == "effective date") continue;
        values[section + "/" + key] = line.substr(equals + 1);
    }
    return values;
}

class ClientReset : public testing::Test {
protected:
    static void SetUpTestSuite() {
        gRelay = new testsupport::TestRelay({clienttest::OneVersionActionSite()});
    }
    static void TearDownTestSuite() {
        delete gRelay;
        gRelay = nullptr;
    }

    // In a child: the agent's wiring, the action site made from the
    // installed masthead, then the reset after prepare. The child's status:
    // 0 when check passes.
    int ResetInChild(const std::function<void()>& prepare, const std::function<int(bool)>& check) {
        world.Configure();
        return testsupport::RunInChild([&] {
            testsupport::ActionMastheadPathOverride masthead(installed);
            PlatformStoragePathSetup();
            InstallAgentHooks();
            InitializeOpenSSL(false);
            testsupport::LoadBuiltEngine();
            AutoX509 root = ReadX509File(FileLocation(gRelay->RootCertificate().c_str()));
            TrustAnchorOverride anchor(root);
            AdvicePool::Start(TavrelContext::The());
            Site* site = AddSiteFromMasthead(FileLocation(installed.c_str()), true);
            if (!site) return 100;
            site->SetMasterActionType();
            ActionManager::The().SetActionSite(site);
            prepare();
            return check(ResetClient(TheClientMeasureLogger()));
        });
    }

    clienttest::ClientWorld world;
    std::string installed = world.Path("actionsite.avtm");
};

TEST_F(ClientReset, SoftAndHardDifferOnlyInTheSelectedRelayAndTheRelaySettings) {
    const std::set<std::string> relayKeys = {
        testconfig::cClientSection + "__RelayServer1/value",
        testconfig::cClientSection + "__RelayServer2/value",
        testconfig::cClientSection + "_ZIVClient_RelaySelect_TertiaryRelayList/value",
        testconfig::cClientSection + "_ZIVClient_RelaySelect_FailoverRelay/value",
        testconfig::cGlobalSection + "/HostSelector",
        testconfig::cGlobalSection + "/GatherUrl",
        testconfig::cGlobalSection + "/LastRelaySelectTime",
    };
    std::map<std::string, std::string> after[2];
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard" : "soft");
        testsupport::RunCommand("rm -rf " + testsupport::ShellQuote(world.Store()) + "; mkdir " +
                                testsupport::ShellQuote(world.Store()));
        world.settings["__RelayServer1"] = "http://relay1.example:52311/bfmirror/downloads/";
        world.settings["__RelayServer2"] = "http://relay2.example:52311/bfmirror/downloads/";
        world.settings["_ZIVClient_RelaySelect_TertiaryRelayList"] = "relay3.example;relay4.example";
        world.settings["_ZIVClient_RelaySelect_FailoverRelay"] = "http://failover.example:52311/bfmirror/downloads/";
        world.globals["HostSelector"] = "0102";
        world.globals["GatherUrl"] = gRelay->SiteURL("ActionSite");
        world.globals["ComputerId"] = "31";
        world.globals["ReportSequenceNumber"] = "70";
        testsupport::WriteWholeFile(installed, ReadWholeFile(gRelay->MastheadFile("ActionSite")));
        const int status = ResetInChild(
            [hard] {
                if (hard) ControlManager::The().SetHardClientResetPending();
                if (!hard) ControlManager::The().SetSoftClientResetPending();
            },
            [](bool reset) {
                if (!reset) return 1;
                if (ControlManager::The().GetClientResetPending()) return 2;
                if (!ControlManager::The().IsUnregistered() || ControlManager::The().AllowGather()) return 3;
                if (!ControlManager::The().GetForceRelaySelect()) return 4;
                const Site* site = ActionManager::The().GetActionSite();
                if (!site || Site::list != site || site->Next()) return 5;
                if (!site->IsMasterActionSite()) return 6;
                if (AdvicePool::TheAdvicePool().BackGroundAdviceEvaluationStopped()) return 7;
                return 0;
            });
        EXPECT_EQ(0, status);
        EXPECT_TRUE(world.Logged("Client resetting"));
        after[hard] = Values(ReadWholeFile(world.Config().Path()));
        EXPECT_EQ("1", after[hard][testconfig::cGlobalSection + "/ReportSequenceNumber"].substr(1));
        EXPECT_EQ("31", after[hard][testconfig::cGlobalSection + "/ComputerId"].substr(1))
            << "the reset keeps the computer id";
    }
    std::set<std::string> differing;
    for (const auto& [key, value] : after[0])
        if (after[1].count(key) == 0 || after[1][key] != value) differing.insert(key);
    for (const auto& [key, value] : after[1])
        if (after[0].count(key) == 0) differing.insert(key);
    for (const std::string& key : differing) {
        SCOPED_TRACE(key);
        EXPECT_EQ(1u, relayKeys.count(key)) << "soft: " << after[0][key] << " hard: " << after[1][key];
    }
    EXPECT_EQ(" http://relay1.example:52311/bfmirror/downloads/",
              after[0][testconfig::cClientSection + "__RelayServer1/value"]) << "a soft reset keeps it";
    EXPECT_NE(after[0][testconfig::cGlobalSection + "/HostSelector"],
              after[1][testconfig::cGlobalSection + "/HostSelector"]) << "a hard reset forgets the selected relay";
    EXPECT_GE(differing.size(), 4u);
}

TEST_F(ClientReset, AMastheadThatYieldsNoSiteFailsTheReset) {
    testsupport::WriteWholeFile(installed, ReadWholeFile(gRelay->MastheadFile("ActionSite")));
    const std::string spoilt = installed;
    const int status = ResetInChild(
        [&] {
            ControlManager::The().SetSoftClientResetPending();
            testsupport::WriteWholeFile(spoilt, "no masthead any more\n");
        },
        [](bool reset) {
            if (reset) return 1;
            if (ActionManager::The().GetActionSite() || Site::list) return 2;
            if (AdvicePool::TheAdvicePool().BackGroundAdviceEvaluationStopped()) return 3;
            return 0;
        });
    EXPECT_EQ(0, status);
}

// What the running action's removal from the UI saw: the stop came while
// the site, its content file and the script's child were all still there.
struct StopSeen {
    int removals = 0;
    bool siteLoaded = false;
    bool contentLoaded = false;
    bool childAlive = false;
} gStopSeen;
const MessageFile* gContent = nullptr;
pid_t gChild = 0;

void RecordStop(ActionUIRemoval removal, uint64_t) {
    if (removal != ActionUIRemoval::All) return;
    ++gStopSeen.removals;
    gStopSeen.siteLoaded = Site::list != nullptr && AdviceList::TheAdviceList().GetLength() > 0;
    gStopSeen.contentLoaded = gContent && !gContent->FileMissing();
    gStopSeen.childAlive = gChild > 0 && kill(gChild, 0) == 0;
}

// The script's process id once it has written it; 0 after 20 s.
pid_t WaitForChild(const std::string& pidFile) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        if (testsupport::PathExists(pidFile)) {
            const std::string text = ReadWholeFile(pidFile);
            if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

TEST_F(ClientReset, TheRunningActionStopsBeforeTheSitesAreDeleted) {
    testsupport::WriteWholeFile(installed, ReadWholeFile(gRelay->MastheadFile("ActionSite")));
    const std::string pidFile = world.Path("script.pid");
    const std::string events = world.Path("reset-events.txt");
    // The script stays in its sleep for the whole test; the shell becomes
    // the sleep, so the id it writes is the one child to look for.
    const std::string script = "#!/bin/sh\necho $$ > " + pidFile + ".part && mv " + pidFile + ".part " + pidFile +
                               "\nexec sleep 300\n";
    const std::string item =
        "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n"
        "Content-Type: multipart/related; type=\"application/x-tavrel-itclient-action\"; boundary=R\r\n"
        "X-Kestle-Id: 41\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\n"
        "Site-Context: " + gRelay->SiteURL("ActionSite") +
        "\r\nKestle-Context: 41\r\nContent-Type: application/x-Sh\r\n\r\n" + script + "\r\n--R--\r\n--TOP--\r\n";
    const DownloadConfiguration configuration;
    const DownloadList downloads;
    std::string contentPath;
    ScopeExit endChild([&] {
        if (testsupport::PathExists(pidFile)) kill(static_cast<pid_t>(std::stol(ReadWholeFile(pidFile))), SIGKILL);
    });
    const int status = ResetInChild(
        [&] {
            ControlManager::The().SetSoftClientResetPending();
            // The child's event messages, for the manager's stop line.
            EMsg::ConfigureForTesting(100, EMsg::cDefaultMaxSize, events.c_str());
            Site* site = Site::list;  // the action site, the only one
            testsupport::EngineTestContext context;
            InspectorContext* const saved = AdviceListReceiver::context;
            if (!saved) AdviceListReceiver::context = &context;
            contentPath = site->SiteDirectory().FullPathName() + std::string("/running.zkm");
            testsupport::WriteWholeFile(contentPath, item);
            // The site owns its message files and deletes them with itself.
            auto* file = new MessageFile(site, FileLocation(contentPath.c_str()));
            file->SetFileMissing(false);
            const bool merged = testsupport::MergeIntoContentIndex(*file, world.Path("removed"));
            AdviceListReceiver::context = saved;
            AdviceList& index = AdviceList::TheAdviceList();
            uint32_t at = index.GetLength();
            for (uint32_t i = 0; merged && i < index.GetLength(); ++i)
                if (index[i].Id() == 41) at = i;
            if (at == index.GetLength()) return;
            gContent = file;
            ActionManager& manager = ActionManager::The();
            manager.SetActiveAction(std::make_unique<ActiveAction>(
                41, at, ConstData(script), ActiveAction::ShType(), site, 41, new ActionParameterTable, configuration,
                ActionShellParser::NoCommand, false, 0, false, downloads));
            TimeInterval budget = TimeInterval::Seconds(1);
            manager.DoWork(0, budget);
            gChild = WaitForChild(pidFile);
            ActionUIHooks::The().PostRemoval = &RecordStop;
        },
        [&](bool reset) {
            // Only the script's child stood in the way; a missing one fails
            // before the reset could show anything.
            if (gChild == 0 || !gContent) return 10;
            kill(gChild, SIGKILL);
            if (!reset) return 1;
            if (gStopSeen.removals != 1) return 2;
            if (!gStopSeen.siteLoaded) return 3;
            if (!gStopSeen.contentLoaded) return 4;
            if (!gStopSeen.childAlive) return 5;
            if (ActionManager::The().IsActiveAction()) return 6;
            if (testsupport::PathExists(contentPath)) return 7;
            if (AdviceList::TheAdviceList().GetLength() != 0) return 8;
            const Site* site = ActionManager::The().GetActionSite();
            if (!site || Site::list != site || site->Next() || !site->IsMasterActionSite()) return 9;
            return 0;
        });
    EXPECT_EQ(0, status);
    EXPECT_NE(ReadWholeFile(events).find("ActionDebugMessage (action 41 ) StopActiveAction: deleting action."),
              std::string::npos);
    EXPECT_TRUE(world.Logged("Client resetting"));
}

TEST(InterruptedAction, TheActionStateBlockIsPutBackToNotRunning) {
    NotationActionState state;
    state.flagWord = 0x0007;
    state.stateCode = 9;
    state.uiErrorCode = 3;
    state.tryCount = 4;
    state.runCount = 5;
    state.currentLine = 12;
    state.tryStart = Instant(111);
    state.stopLine = 2;
    state.lastStateChange = Instant(222);
    state.distributionStart = Instant(333);
    state.runAt = Instant(444);
    NotationActionState expected = state;
    expected.flagWord = 0x0006;
    expected.stateCode = 0;
    expected.stopLine = 12;
    expected.lastStateChange = Instant(999);
    expected.distributionStart = Instant();
    ResetInterruptedActionState(state, Instant(999));
    EXPECT_EQ(expected, state);
}

}  // namespace
