// Subscribing sites from mastheads: custom-site URLs derived from the action
// site's URL, AddSite's URLs and directory names (a custom site name is
// conditioned before it names a directory); and, against the test relay's
// signed action-site masthead, the reconciliation of custom sites with the
// "CustomSites" list and of operator sites with the masthead's operator list
// and the "Administrators" list, with their log entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "formats/mime/GuardReceiverBase.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/walk/AdvicePool.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/storage/StoragePath.h"
#include "sites/masthead/Masthead.h"
#include "crypto/masthead/MastheadHeaderSet.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "sites/operators/MastheadOperatorSetManager.h"
#include "sites/subscribing/AddSite.h"
#include "sites/subscribing/BuildCustomSiteGatherURL.h"
#include "sites/subscribing/ResolveCustomSites.h"
#include "agent/SiteSubscription.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ClientLogHas;
using testsupport::TempDir;

class OpenSSLEnvironment : public ::testing::Environment {
public:
    void SetUp() override { InitializeOpenSSL(false); }
};
const ::testing::Environment* const cOpenSSL = ::testing::AddGlobalTestEnvironment(new OpenSSLEnvironment);

std::string Text(const URL& url) {
    ConstData text = url.TextWithFragment();
    return std::string(text.Chars(), text.Length());
}

TEST(BuildCustomSiteGatherURL, DerivedFromTheActionSiteURL) {
    struct Row {
        const char* actionSite;
        const char* name;
        const char* expected;  // "BadActionsiteURL" / "BadSiteTag" for the refusals
    } rows[] = {
        {"http://relay:52311/cgi-bin/sites/actionsite", "CustomSite_Lab", "http://relay:52311/cgi-bin/sites/CustomSite_Lab"},
        {"http://relay:52311/sites/ActionSite", "CustomSite_Lab", "http://relay:52311/sites/CustomSite_Lab"},
        {"http://relay:52311/sites/actionsite", "customsite_lab", "http://relay:52311/sites/customsite_lab"},
        {"http://relay:52311/sites/actionsite", "CustomSite_", "http://relay:52311/sites/CustomSite_"},
        {"http://relay:52311/sites/actionsite/", "CustomSite_Lab", "BadActionsiteURL"},
        {"http://relay:52311/sites/myactionsite", "CustomSite_Lab", "BadActionsiteURL"},
        {"actionsite", "CustomSite_Lab", "BadActionsiteURL"},
        {"http://relay:52311/sites/actionsite", "Lab", "BadSiteTag"},
        {"http://relay:52311/sites/actionsite", "CustomSite", "BadSiteTag"},
        {"http://relay:52311/sites/actionsite", nullptr, "BadSiteTag"},
        {"http://relay:52311/sites/other", nullptr, "BadActionsiteURL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.actionSite << " " << (row.name ? row.name : "<null>"));
        std::string outcome;
        try {
            outcome = Text(BuildCustomSiteGatherURL(URL(ConstData(row.actionSite)), row.name));
        } catch (const DebuggableException& refused) {
            outcome = refused.what();
        }
        EXPECT_EQ(row.expected, outcome);
    }
}

// Sites made in a scratch storage tree; every site and record goes at the end.
class SubscriptionTest : public testing::Test {
protected:
    void SetUp() override {
        SiteMapHolder::ReleaseAll();
        ReportManager::The().ClearDeletions();
    }
    void TearDown() override {
        if (AdvicePool::Exists()) AdvicePool::DestroyPool();
        ReportManager::The().ClearDeletions();
        Site::ReleaseAll();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        mastheadOperatorSetManager.Clear();
    }
    static std::vector<std::string> SiteNames() {
        std::vector<std::string> names;
        for (const Site* site = Site::list; site; site = site->Next()) names.push_back(site->Name().CString());
        return names;
    }

    testsupport::InstalledSiteHooks siteHooks;
    TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::ReportManagerOverride reporting;
    ActionManagerOverride actions;
};

Masthead MastheadOf(const char* gatherURL, const char* siteName, MastheadType type) {
    MastheadHeaderSet headers;
    headers.gatherURL.Target() << ConstData(gatherURL);
    headers.siteName.Target() << ConstData(siteName);
    headers.from.Target() << ConstData("publisher@example.test");
    Masthead masthead;
    masthead.Set(headers, true, type, 0, Stringy());
    return masthead;
}

TEST_F(SubscriptionTest, AddSiteNamesURLsAndDirectories) {
    const Masthead action = MastheadOf("http://relay:52311/sites/actionsite", "Action Site", cActionSite);
    const Masthead product = MastheadOf("http://relay:52311/sites/product", "Patches: Linux", cProductFamilySite);

    AddSite master(action);
    Site* masterSite = master.GetSite();
    ASSERT_NE(nullptr, masterSite);
    EXPECT_TRUE(masterSite->IsMasterActionSite());
    EXPECT_EQ(masterSite, master.GetSite()) << "the first call makes the site, later ones hand it out";
    EXPECT_EQ("publisher@example.test", std::string(masterSite->FromText().CString()));

    AddSite content(product);
    Site* contentSite = content.GetSite();
    ASSERT_NE(nullptr, contentSite);
    EXPECT_TRUE(contentSite->GetSiteType().IsContentSite());
    EXPECT_EQ(std::string(StoragePath::ConditionSiteName(ConstData("Patches: Linux")).CString()),
              contentSite->Name().CString());

    AddSite operatorSite(action, "op1", 7);
    Site* op = operatorSite.GetSite();
    ASSERT_NE(nullptr, op);
    EXPECT_EQ("opsite7", std::string(op->Name().CString()));
    EXPECT_EQ("http://relay:52311/sites/opsite7", Text(op->SiteLocator()));
    EXPECT_TRUE(op->IsOperatorSite());
    EXPECT_EQ("op1", std::string(op->GetOperatorName().CString()));
    AddSite again(action, "op1", 7);
    EXPECT_EQ(nullptr, again.GetSite()) << "the same operator twice makes one site";

    AddSite custom(action, "CustomSite_Lab");
    Site* lab = custom.GetSite();
    ASSERT_NE(nullptr, lab);
    EXPECT_TRUE(lab->IsCustomSite());
    EXPECT_EQ("CustomSite_Lab", std::string(lab->Name().CString()));
    EXPECT_EQ("http://relay:52311/sites/CustomSite_Lab", Text(lab->SiteLocator()));

    // A name that would climb out of the storage tree is conditioned like
    // every site name before it names a directory.
    AddSite climbing(action, "CustomSite_/../../../x");
    Site* climbed = climbing.GetSite();
    ASSERT_NE(nullptr, climbed);
    const std::string name = climbed->Name().CString();
    EXPECT_EQ(std::string::npos, name.find('/')) << name;
    EXPECT_EQ(std::string::npos, name.find("..")) << name;
    const std::string siteDirectory = climbed->SiteDirectory().FullPathName();
    EXPECT_EQ(0u, siteDirectory.rfind(dir.Path(), 0)) << siteDirectory;
    EXPECT_TRUE(std::filesystem::exists(siteDirectory + "/__Local/SiteData"));

    EXPECT_EQ(nullptr, AddSite(product).GetSite()) << "a masthead whose site exists makes nothing";
    EXPECT_EQ(nullptr, AddSite(product, "NotCustom").GetSite());
    EXPECT_EQ(5u, SiteNames().size());
}

// ---- against the test relay --------------------------------------------

const char* const cOperators =
    "version=2\n:seq=1:cn=Op One:type=Administrator:dbname=op1:actions=Enable:\n"
    ":seq=12:cn=Op Two:type=Operator:dbname=op2:actions=Disable:\n";

class RelaySubscriptionTest : public SubscriptionTest {
protected:
    static void SetUpTestSuite() {
        testsupport::RelaySite action;
        action.name = "ActionSite";
        action.kind = "action";
        action.path = "actionsite";
        action.operators = cOperators;
        action.versions = {testsupport::RelayVersion{1, {}, {{"a.zkm", "content\n"}}, ""}};
        testsupport::RelaySite product;
        product.name = "Product Site";
        product.path = "product";
        product.versions = {testsupport::RelayVersion{1, {}, {{"p.txt", "p\n"}}, ""}};
        relay = new testsupport::TestRelay({action, product});
    }
    static void TearDownTestSuite() {
        delete relay;
        relay = nullptr;
    }
    void SetUp() override {
        SubscriptionTest::SetUp();
        testsupport::LoadBuiltEngine();  // removals pause the background walk
        ASSERT_NO_THROW(masthead.Load(mastheadFile, mastheadFile, guard));
    }

    // Replaces the list's values (each change dated after the last, since
    // the dated store keeps the newer of two writes).
    static void SetList(const char* list, const std::vector<std::string>& values) {
        static int64_t seconds = 1000;
        auto& store = UnixPlatform::ZIVSettingStore();
        for (int i = 0; i < 8; ++i) store.Clear(list, std::to_string(i).c_str(), At(++seconds), nullptr, false);
        for (size_t i = 0; i < values.size(); ++i) {
            ASSERT_TRUE(store.Set(list, std::to_string(i).c_str(), values[i].c_str(), At(++seconds), nullptr));
        }
    }
    static Instant At(int64_t seconds) { return Instant(seconds * TimeInterval::cMicrosecondsPerSecond); }
    std::vector<std::string> DeletedSites() const {
        std::vector<std::string> names;
        for (const Stringy& name : ReportManager::The().DeletedSites()) names.push_back(name.CString());
        return names;
    }

    static testsupport::TestRelay* relay;
    AutoX509 root = ReadX509File(FileLocation(relay->RootCertificate().c_str()));
    TrustAnchorOverride anchor{root};
    FileLocation mastheadFile{relay->MastheadFile("ActionSite").c_str()};
    GuardReceiverBase guard;
    Masthead masthead;
};

testsupport::TestRelay* RelaySubscriptionTest::relay = nullptr;

TEST_F(RelaySubscriptionTest, OperatorSitesFollowTheOperatorListAndTheAdministrators) {
    MastheadOperatorSetManager& manager = mastheadOperatorSetManager;
    EXPECT_TRUE(manager.UpdateSet(mastheadFile, masthead));
    EXPECT_FALSE(manager.UpdateSet(mastheadFile, masthead)) << "the same list again changes nothing";
    ASSERT_EQ(2u, manager.Count());

    SetList("Administrators", {"op1", "op2", "nobody"});
    manager.ResolveOperatorSites(mastheadFile, masthead.GatherURL());
    EXPECT_EQ((std::vector<std::string>{"opsite1", "opsite12"}), SiteNames());
    EXPECT_TRUE(ClientLogHas("Adding operator site (op1)"));
    EXPECT_TRUE(ClientLogHas("Adding operator site (op2)"));
    EXPECT_FALSE(ClientLogHas("Adding operator site (nobody)"));
    const Site* op2 = Site::FindSiteByName(Stringy("opsite12"));
    ASSERT_NE(nullptr, op2);
    EXPECT_EQ(relay->URL("/sites/opsite12"), Text(op2->SiteLocator()));
    EXPECT_EQ(12u, op2->GetOperatorSequenceNumber());

    manager.ResolveOperatorSites(mastheadFile, masthead.GatherURL());
    EXPECT_EQ(2u, SiteNames().size()) << "a second reconciliation adds nothing";

    // Out of the administrators: the site goes.
    SetList("Administrators", {"op1"});
    manager.ResolveOperatorSites(mastheadFile, masthead.GatherURL());
    EXPECT_EQ((std::vector<std::string>{"opsite1"}), SiteNames());
    EXPECT_TRUE(ClientLogHas("Removing operator site (operator no longer valid)"));
    EXPECT_EQ((std::vector<std::string>{"opsite12"}), DeletedSites());

    // A new sequence number: the old site goes and the new one comes.
    const std::string renumbered = "version=2\n:seq=5:cn=Op One:type=Administrator:dbname=op1:actions=Enable:\n";
    ASSERT_TRUE(manager.LoadMastheadOperatorSet(renumbered.data(), static_cast<uint32_t>(renumbered.size()), true));
    manager.ResolveOperatorSites(mastheadFile, masthead.GatherURL());
    EXPECT_EQ((std::vector<std::string>{"opsite5"}), SiteNames());
    EXPECT_EQ((std::vector<std::string>{"opsite12", "opsite1"}), DeletedSites());

    // Another action-site URL: the site no longer matches.
    ReportManager::The().ClearDeletions();
    manager.ResolveOperatorSites(mastheadFile, URL(ConstData("http://elsewhere.invalid/sites/actionsite")));
    EXPECT_TRUE(ClientLogHas("Removing operator site (url mismatch)"));
    EXPECT_EQ((std::vector<std::string>{"opsite5"}), DeletedSites());

    // A URL that is no action-site URL ends the reconciliation.
    EXPECT_THROW(manager.ResolveOperatorSites(mastheadFile, URL(ConstData("http://relay.invalid/sites/other"))),
                 BadActionsiteURL);

    // A masthead without an operator list empties the set; every operator site goes.
    FileLocation productFile(relay->MastheadFile("Product Site").c_str());
    Masthead product;
    ASSERT_NO_THROW(product.Load(productFile, productFile, guard));
    EXPECT_TRUE(manager.UpdateSet(productFile, product));
    EXPECT_EQ(0u, manager.Count());
    manager.ResolveOperatorSites(mastheadFile, masthead.GatherURL());
    EXPECT_TRUE(SiteNames().empty());
}

TEST_F(RelaySubscriptionTest, CustomSitesFollowTheCustomSitesList) {
    EXPECT_THROW(ResolveCustomSites(), BadActionsiteURL) << "no action site";

    testsupport::ActionMastheadPathOverride actionMasthead(relay->MastheadFile("ActionSite"));
    Site* actionSite = new Site(Stringy("actionsite"), masthead.GatherURL(), SiteType(true, 0, nullptr, nullptr), Stringy());
    ActionManager::The().SetActionSite(actionSite);

    SetList("CustomSites", {"CustomSite_Lab", "NotCustom", "customsite_desk"});
    ResolveCustomSites();
    EXPECT_EQ((std::vector<std::string>{"CustomSite_Lab", "actionsite", "customsite_desk"}), SiteNames());
    EXPECT_TRUE(ClientLogHas("Adding custom site (CustomSite_Lab)"));
    EXPECT_FALSE(ClientLogHas("Adding custom site (NotCustom)"));
    const Site* lab = Site::FindSiteByName(Stringy("CustomSite_Lab"));
    ASSERT_NE(nullptr, lab);
    EXPECT_EQ(relay->URL("/sites/CustomSite_Lab"), Text(lab->SiteLocator()));
    EXPECT_EQ("CustomSite_Lab", std::string(lab->GetSiteType().GetCustomSiteTag().CString()));

    ResolveCustomSites();
    EXPECT_EQ(3u, SiteNames().size());

    SetList("CustomSites", {"customsite_desk"});
    ResolveCustomSites();
    EXPECT_EQ((std::vector<std::string>{"actionsite", "customsite_desk"}), SiteNames());
    EXPECT_TRUE(ClientLogHas("Removing custom site.  Site no longer subscribed."));
    EXPECT_EQ((std::vector<std::string>{"CustomSite_Lab"}), DeletedSites());

    // A custom site whose URL names no custom site cannot be checked: it goes.
    new Site(Stringy("stray"), URL(ConstData(relay->URL("/sites/Stray"))), SiteType(true, 0, nullptr, "Stray"),
             Stringy());
    ResolveCustomSites();
    EXPECT_TRUE(ClientLogHas("Removing custom site for unknown reason."));
    EXPECT_EQ((std::vector<std::string>{"CustomSite_Lab", "stray"}), DeletedSites());
    EXPECT_EQ((std::vector<std::string>{"actionsite", "customsite_desk"}), SiteNames());
    ReportManager::The().ClearDeletions();

    // The action site moved: its custom sites no longer match and are made anew.
    actionSite->SetSiteLocator(URL(ConstData("http://elsewhere.invalid/sites/actionsite")));
    ResolveCustomSites();
    EXPECT_TRUE(ClientLogHas("Removing custom site (url mismatch)"));
    EXPECT_EQ((std::vector<std::string>{"customsite_desk"}), DeletedSites());
    EXPECT_EQ((std::vector<std::string>{"actionsite", "customsite_desk"}), SiteNames());
}

TEST_F(RelaySubscriptionTest, AnOrdinarySiteFromItsOwnMasthead) {
    FileLocation productFile(relay->MastheadFile("Product Site").c_str());
    Site* site = AddSiteFromMasthead(productFile, false);
    ASSERT_NE(nullptr, site);
    EXPECT_EQ(relay->SiteURL("Product Site"), Text(site->SiteLocator()));
    EXPECT_TRUE(site->GetSiteType().IsContentSite());
    EXPECT_TRUE(site->IsAuthorized());
    // Its masthead is kept where gathering verifies the site's file lists,
    // and as the alternate copy.
    const std::string published = testsupport::ReadWholeFile(relay->MastheadFile("Product Site"));
    EXPECT_EQ(published,
              testsupport::ReadWholeFile(StoragePath::SiteMastheadLocation(site->LocalDirectory()).FullPathName()));
    EXPECT_EQ(published, testsupport::ReadWholeFile(
                             StoragePath::SiteAlternateMastheadLocation(site->LocalDirectory()).FullPathName()));
    Masthead product;
    ASSERT_NO_THROW(product.Load(productFile, productFile, guard));
    EXPECT_EQ(static_cast<uint32_t>(product.UpdatePeriod().WholeSeconds()), site->Schedule().publisherRepeat);
    EXPECT_EQ(site, AddSiteFromMasthead(productFile, false)) << "a second time refreshes the same site";

    Site* master = AddSiteFromMasthead(mastheadFile, false);
    ASSERT_NE(nullptr, master);
    EXPECT_TRUE(master->IsMasterActionSite());

    FileLocation forged((relay->MastheadFile("Product Site") + ".forged").c_str());
    EXPECT_EQ(nullptr, AddSiteFromMasthead(forged, false)) << "a masthead that does not verify subscribes nothing";
    EXPECT_EQ(2u, SiteNames().size());
}

}  // namespace
