// A gather pass over the real synchronisation against the test relay: the
// master action site and a content site are brought to the relay's
// versions, each outcome logged with the gather URL, the action site's
// published epoch compared with the stored one (a change resets the
// client), and a relay that no longer knows a site gives a logged failure
// and the first retry delay.
#include "sites/GatherManager.h"

#include <gtest/gtest.h>

#include <string>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActiveAction.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/time/Instant.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "sites/gathering/GatheredFileListCheck.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

using testsupport::ClientLogHas;
using testsupport::TempDir;

class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

// The site clock held at one reading, so that times reckoned from "now"
// compare exactly however long a gather takes.

class GatherManagerRelayTest : public testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        SiteMapHolder::ReleaseAll();
        GatherManager::The().ResetForTesting();
        GatherManager::SetSynchronizer(nullptr);
        ControlManager::The().ClearClientResetPending();
    }
    void TearDown() override {
        GatherManager::The().ResetForTesting();
        if (AdvicePool::Exists()) AdvicePool::DestroyPool();
        Site::ReleaseAll();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        ControlManager::The().ClearClientResetPending();
    }

    // The subscribed site of the relay's site, with its masthead in place.
    Site& Subscribe(const std::string& name, const SiteType& type) {
        Site* site = new Site(Stringy(name.c_str()), URL(ConstData(relay.SiteURL(name))), type, Stringy());
        FileUtilities::ForceCopyFile(FileLocation(relay.MastheadFile(name).c_str()),
                                     StoragePath::SiteMastheadLocation(site->LocalDirectory()));
        site->MarkForAutomaticGather();
        return *site;
    }

    static testsupport::TestRelay MakeRelay() {
        testsupport::RelaySite action;
        action.name = "ActionSite";
        action.kind = "action";
        action.path = "actionsite";
        action.versions = {testsupport::RelayVersion{3, {}, {{cActionSiteEpochFile, "42\r\n"}, {"notes.txt", "n\n"}}, ""}};
        testsupport::RelaySite product;
        product.name = "Product";
        product.path = "product";
        product.versions = {testsupport::RelayVersion{4, {4, 1}, {{"p.txt", "p\n"}, {"q.txt", "q\n"}}, ""}};
        return testsupport::TestRelay({action, product});
    }

    testsupport::InstalledSiteHooks siteHooks;
    TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::GatherManagerOverride gathering;
    testsupport::ReportManagerOverride reporting;
    ActionManagerOverride actions;
    testsupport::TestRelay relay = MakeRelay();
    AutoX509 root = ReadX509File(FileLocation(relay.RootCertificate().c_str()));
    TrustAnchorOverride anchor{root};
    AuthenticationHandler auth;
};

TEST_F(GatherManagerRelayTest, APassGathersEverySiteAndLogsTheOutcome) {
    Site& master = Subscribe("ActionSite", SiteType(true, 0, nullptr, nullptr));
    Site& product = Subscribe("Product", SiteType());
    ActionManager::The().SetActionSite(&master);
    ASSERT_TRUE(UnixPlatform::ZIVGlobalOptionStore().SetString(cActionSiteEpochOption, "41"));

    EXPECT_FALSE(GatherManager::The().AutomaticGather(false, auth));
    EXPECT_TRUE(ClientLogHas("Successful Synchronization with KesSite (version 4,1) - '" + relay.SiteURL("Product") + "'"))
        << testing::PrintToString(testsupport::ClientLogEntries());
    EXPECT_TRUE(ClientLogHas("Successful Synchronization with KesSite (version 3) - '" + relay.SiteURL("ActionSite") + "'"));
    EXPECT_EQ(4u, product.GetVersion());
    EXPECT_EQ("p\n", testsupport::ReadWholeFile(product.SiteDirectory().FullPathName() + std::string("/p.txt")));
    EXPECT_EQ(3u, master.GetVersion());

    // The action site's epoch went from 41 to 42: the client starts over.
    EXPECT_TRUE(ControlManager::The().GetClientResetPending());
    EXPECT_TRUE(ClientLogHas("Action site epoch changed, starting client reset"));
    bool found = false;
    EXPECT_EQ(std::string("42"), UnixPlatform::ZIVGlobalOptionStore().GetString(cActionSiteEpochOption, found).CString());
    EXPECT_TRUE(ActionManager::The().ScanForHighPriorityActionsPending());

    // The relay forgets the content site: a logged failure, retried after 60 s.
    SimulatedClockOverride held(Instant::Now());
    const Instant heldNow = held->Now();
    relay.SetFaults("Product", {"not-found"});
    product.MarkForAutomaticGather();
    GatherManager::The().GatherSite(product, auth);
    // The status text, then " - " and the transport's detail.
    EXPECT_TRUE(ClientLogHas("FAILED to Synchronize - General transport failure. - '" + relay.SiteURL("Product") + "?"))
        << testing::PrintToString(testsupport::ClientLogEntries());
    EXPECT_TRUE(ClientLogHas("http failure code 404"));
    EXPECT_EQ(1u, product.Statistics().failedSyncs);
    EXPECT_EQ(heldNow.WholeSeconds() + 60, GatherManager::The().RetryTime(product).WholeSeconds());
}

}  // namespace

namespace {

// A content file of one action item with the id.
std::string ActionFile(uint64_t id, const char* body) {
    return "Content-Type: multipart/digest; boundary=\"b\"\r\n\r\n--b\r\n\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\nSubject: action\r\nContent-Type: text/plain\r\n\r\n" + body + "\r\n--b--\r\n";
}

class RunningActionTest : public GatherManagerRelayTest {};

// The running action's content file changes under it: while the new copy
// still holds the action the gather is put off (code 20); once it no
// longer does, the action is stopped and the gather goes on.
TEST_F(RunningActionTest, ARunningActionsContentIsNotReplacedUnderIt) {
    testsupport::RelaySite action;
    action.name = "Actions";
    action.kind = "action";
    action.path = "actionsite";
    action.versions = {testsupport::RelayVersion{1, {}, {{"a.zkm", ActionFile(77, "one")}}, ""},
                       testsupport::RelayVersion{2, {}, {{"a.zkm", ActionFile(77, "two")}}, ""},
                       testsupport::RelayVersion{3, {}, {{"a.zkm", ActionFile(78, "three")}}, ""}};
    action.current = 1;
    testsupport::TestRelay actionRelay({action});
    Site* site = new Site(Stringy("Actions"), URL(ConstData(actionRelay.SiteURL("Actions"))),
                          SiteType(true, 0, nullptr, nullptr), Stringy());
    FileUtilities::ForceCopyFile(FileLocation(actionRelay.MastheadFile("Actions").c_str()),
                                 StoragePath::SiteMastheadLocation(site->LocalDirectory()));
    ActionManager::The().SetActionSite(site);
    AutoX509 actionsRoot = ReadX509File(FileLocation(actionRelay.RootCertificate().c_str()));
    TrustAnchorOverride actionsAnchor{actionsRoot};

    GatherManager::The().GatherAction(auth);
    ASSERT_EQ(1u, site->GetVersion()) << testing::PrintToString(testsupport::ClientLogEntries());
    AdviceList& index = AdviceList::TheAdviceList();
    uint32_t position = index.GetLength();
    for (uint32_t i = 0; i < index.GetLength(); ++i) {
        if (index[i].Id() == 77) position = i;
    }
    ASSERT_LT(position, index.GetLength()) << "the action item is in the content index";
    // Action 77 runs for the action site, as TakeAction hands it over.
    actions.SetActiveAction(std::make_unique<ActiveAction>(
        77, position, ConstData(), ActiveAction::ActionScriptType(), site, 0, nullptr, DownloadConfiguration(),
        ActionShellParser::NoCommand, false, 0, false, DownloadList()));

    actionRelay.SetCurrent("Actions", 2);
    GatherManager::The().GatherAction(auth);
    EXPECT_TRUE(ClientLogHas("FAILED to Synchronize - Active action prevents gather."))
        << testing::PrintToString(testsupport::ClientLogEntries());
    EXPECT_EQ(1u, site->GetVersion());
    EXPECT_TRUE(ActionManager::The().GatherAfterActionPending());
    EXPECT_TRUE(ActionManager::The().IsActiveAction());

    actionRelay.SetCurrent("Actions", 3);
    GatherManager::The().GatherAction(auth);
    EXPECT_FALSE(ActionManager::The().IsActiveAction()) << "the action's item is gone: it is stopped";
    EXPECT_EQ(3u, site->GetVersion());
}

}  // namespace
