// Sites from mastheads against the test relay and the built engine: a site
// that moved is found under its retired URL and refreshed in its directory;
// an operator site asked for twice comes back as it is; a false relevance
// clause refuses an ordinary site but not an operator or custom site; each
// refusal is its event message and subscribes nothing; a file failure while
// a site is made is reported by its kind and undoes the site; the subscribe
// command given the action site's own masthead replaces the agent's
// masthead file (a failing copy changes nothing); the URL checksum lookup
// and the engine's system-data callback.
#include "agent/SiteSubscription.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "actions/script/ActionCommandHooks.h"
#include "agent/hooks/ActionCommandHooks.h"
#include "agent/hooks/EvaluationHooks.h"
#include "crypto/masthead/TavrelCertificate.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "engine/EngineInterface.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/context/TavrelContext.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/containers/ScopeExit.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "sites/masthead/Masthead.h"
#include "sites/operators/MastheadOperatorSetManager.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestRelay.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;

std::string Text(const URL& url) {
    ConstData text = url.TextWithFragment();
    return std::string(text.Chars(), text.Length());
}

size_t Count(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

std::string ClientLog() {
    std::string text;
    for (const std::string& entry : testsupport::ClientLogEntries()) text += entry + "\n";
    return text;
}

// The one value of a dated settings list, or none for null (each change
// dated after the last, since the dated store keeps the newer of two writes).
void SetList(const char* list, const char* value) {
    static int64_t seconds = 1000;
    auto& store = UnixPlatform::ZIVSettingStore();
    const Instant at(++seconds * TimeInterval::cMicrosecondsPerSecond);
    if (value) {
        ASSERT_TRUE(store.Set(list, "0", value, at, nullptr));
    } else {
        store.Clear(list, "0", at, nullptr, false);
    }
}

std::string StoredMasthead(const Site& site) {
    return ReadWholeFile(StoragePath::SiteMastheadLocation(site.LocalDirectory()).FullPathName());
}

// The relay publishes an action site (with an operator list) and a product
// site; the fixture writer adds the mastheads of the cases below, signed in
// the relay's authority unless said otherwise.
class MastheadSubscriptionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        testsupport::RelaySite action;
        action.name = "ActionSite";
        action.kind = "action";
        action.path = "actionsite";
        action.operators = "version=2\n:seq=1:cn=Op One:type=Administrator:dbname=op1:actions=Enable:\n";
        action.versions = {testsupport::RelayVersion{1, {}, {{"a.zkm", "content\n"}}, ""}};
        testsupport::RelaySite product;
        product.name = "Product Site";
        product.path = "product";
        product.versions = {testsupport::RelayVersion{1, {}, {{"p.txt", "p\n"}}, ""}};
        relay = new testsupport::TestRelay({action, product});
        fixtures = new TempDir;

        const std::string actionURL = relay->SiteURL("ActionSite");
        const std::string productURL = relay->SiteURL("Product Site");
        Write("moved", {"--name", "Product Site", "--url", relay->URL("/sites/moved"), "--retired",
                        relay->URL("/sites/gone"), "--retired", productURL});
        Write("quiet-action", {"--kind", "action", "--name", "ActionSite", "--url", actionURL, "--relevance", "false"});
        Write("quiet-product", {"--name", "Quiet Site", "--url", relay->URL("/sites/quiet"), "--relevance", "false"});
        Write("foreign", {"--name", "Product Site", "--url", productURL, "--foreign-pki", *fixtures / "foreign"});
        Write("second-action", {"--kind", "action", "--name", "Second", "--url", relay->URL("/second/actionsite")});
        Write("weekly-action",
              {"--kind", "action", "--name", "ActionSite", "--url", actionURL, "--update-frequency", "week"});
    }
    static void TearDownTestSuite() {
        delete fixtures;
        fixtures = nullptr;
        delete relay;
        relay = nullptr;
    }
    static void Write(const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"--pki", relay->PKIDirectory(), "--relay-url", relay->URL(), "--out", Fixture(name)});
        const testsupport::ProcessResult result =
            testsupport::RunPython("relay/mastheads.py", args);
        ASSERT_EQ(0, result.exitCode) << name << ": " << result.output;
    }
    static std::string Fixture(const std::string& name) { return *fixtures / (name + ".avtm"); }
    static FileLocation FixtureFile(const std::string& name) { return FileLocation(Fixture(name).c_str()); }

    void SetUp() override {
        SiteMapHolder::ReleaseAll();
        ReportManager::The().ClearDeletions();
        testsupport::LoadBuiltEngine();
        AdviceListReceiver::context = &engine;
        // The agent's own masthead file is a copy of the action site's.
        testsupport::WriteWholeFile(installed, ReadWholeFile(relay->MastheadFile("ActionSite")));
    }
    void TearDown() override {
        if (AdvicePool::Exists()) AdvicePool::DestroyPool();
        ReportManager::The().ClearDeletions();
        Site::ReleaseAll();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        mastheadOperatorSetManager.Clear();
        OptionsManager::The().SetActionLockController("nobody");
    }

    static std::vector<std::string> SiteNames() {
        std::vector<std::string> names;
        for (const Site* site = Site::list; site; site = site->Next()) names.push_back(site->Name().CString());
        return names;
    }
    std::string EventMessages() const { return ReadWholeFile(dir / "events.txt"); }
    // The master action site from the agent's own masthead, held by the
    // action manager as start-up holds it.
    Site* InstalledActionSite() {
        Site* site = AddSiteFromMasthead(FileLocation(installed.c_str()), true);
        if (site) ActionManager::The().SetActionSite(site);
        return site;
    }

    static testsupport::TestRelay* relay;
    static TempDir* fixtures;

    testsupport::InstalledSiteHooks siteHooks;
    TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride events{10, dir / "events.txt"};
    testsupport::ReportManagerOverride reporting;
    ActionManagerOverride actions;
    testsupport::EvaluationContextOverride evaluationContext;
    testsupport::EngineTestContext engine;
    AutoX509 root = ReadX509File(FileLocation(relay->RootCertificate().c_str()));
    TrustAnchorOverride anchor{root};
    const std::string installed = dir / "actionsite.avtm";
    testsupport::ActionMastheadPathOverride agentMasthead{installed};
};

testsupport::TestRelay* MastheadSubscriptionTest::relay = nullptr;
TempDir* MastheadSubscriptionTest::fixtures = nullptr;

TEST_F(MastheadSubscriptionTest, ASiteThatMovedIsRefreshedUnderItsNewURL) {
    Site* product = AddSiteFromMasthead(FileLocation(relay->MastheadFile("Product Site").c_str()), false);
    ASSERT_NE(nullptr, product);
    const std::string directory = product->LocalDirectory().FullPathName();
    product->SetPublisherRepeat(60);
    AdvicePool::ClearSiteChange();

    Site* moved = AddSiteFromMasthead(FixtureFile("moved"), false);
    EXPECT_EQ(product, moved) << "found under the second of its retired URLs";
    EXPECT_EQ(relay->URL("/sites/moved"), Text(product->SiteLocator()));
    EXPECT_EQ(directory, product->LocalDirectory().FullPathName());
    EXPECT_EQ(ReadWholeFile(Fixture("moved")), StoredMasthead(*product));
    EXPECT_EQ(86400u, product->Schedule().publisherRepeat);
    EXPECT_TRUE(product->IsAuthorized());
    EXPECT_EQ(1u, AdvicePool::SiteChange());
    EXPECT_EQ((std::vector<std::string>{product->Name().CString()}), SiteNames());
    EXPECT_EQ(nullptr, Site::FindSite(URL(ConstData(relay->SiteURL("Product Site")))));
    ASSERT_NE(nullptr, SiteMapHolder::SearchForSiteLocator(URL(ConstData(relay->URL("/sites/moved")))))
        << "the registry record moved with the site";
}

TEST_F(MastheadSubscriptionTest, AnOperatorOrCustomSiteAskedForTwiceComesBackUntouched) {
    const FileLocation actionMasthead(relay->MastheadFile("ActionSite").c_str());
    Site* op = AddOperatorSiteFromMasthead(actionMasthead, "op1", 7);
    ASSERT_NE(nullptr, op);
    EXPECT_TRUE(op->IsOperatorSite());
    EXPECT_TRUE(op->IsAuthorized());
    Site* custom = AddCustomSiteFromMasthead(actionMasthead, "CustomSite_Lab");
    ASSERT_NE(nullptr, custom);
    op->SetPublisherRepeat(5);
    custom->SetPublisherRepeat(6);

    EXPECT_EQ(op, AddOperatorSiteFromMasthead(actionMasthead, "op1", 7));
    EXPECT_EQ(custom, AddCustomSiteFromMasthead(actionMasthead, "CustomSite_Lab"));
    EXPECT_EQ(5u, op->Schedule().publisherRepeat);
    EXPECT_EQ(6u, custom->Schedule().publisherRepeat);
    EXPECT_EQ(2u, SiteNames().size());
    EXPECT_FALSE(std::filesystem::exists(StoragePath::SiteMastheadLocation(op->LocalDirectory()).FullPathName()))
        << "operator sites keep no masthead of their own";
}

TEST_F(MastheadSubscriptionTest, AFalseRelevanceClauseRefusesOnlyOrdinarySites) {
    Masthead masthead;
    EXPECT_FALSE(LoadActionSiteMasthead(masthead, FixtureFile("quiet-action")));
    EXPECT_EQ(nullptr, AddSiteFromMasthead(FixtureFile("quiet-product"), false));
    EXPECT_EQ(nullptr, AddSiteFromMasthead(FixtureFile("quiet-action"), true));
    EXPECT_TRUE(SiteNames().empty());
    EXPECT_EQ(3u, Count(EventMessages(), "MastheadNotRelevant")) << EventMessages();

    Site* op = AddOperatorSiteFromMasthead(FixtureFile("quiet-action"), "op1", 1);
    ASSERT_NE(nullptr, op);
    EXPECT_EQ(relay->URL("/sites/opsite1"), Text(op->SiteLocator()));
    EXPECT_NE(nullptr, AddCustomSiteFromMasthead(FixtureFile("quiet-action"), "CustomSite_Lab"));
    EXPECT_EQ(2u, SiteNames().size());

    Masthead good;
    EXPECT_TRUE(LoadActionSiteMasthead(good, FileLocation(installed.c_str())));
    EXPECT_EQ(relay->SiteURL("ActionSite"), Text(good.GatherURL()));
}

TEST_F(MastheadSubscriptionTest, EachRefusalIsItsEventMessageAndSubscribesNothing) {
    ASSERT_NE(nullptr, InstalledActionSite());
    struct Row {
        const char* name;
        std::string file;
        bool actionLoad;  // LoadActionSiteMasthead, else AddSiteFromMasthead
        const char* message;
    } rows[] = {
        {"wrong keys", Fixture("foreign"), false, "MastheadInvalidSignature"},
        {"second action site", Fixture("second-action"), false, "ReplaceMastheadFailed"},
        {"not an action site", relay->MastheadFile("Product Site"), true, "MastheadIncompatible"},
        {"no file", dir / "missing.avtm", false, "MastheadLoadFailure"},
        {"forged", relay->MastheadFile("Product Site") + ".forged", true, "MastheadInvalidSignature"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = Count(EventMessages(), row.message);
        const FileLocation file(row.file.c_str());
        if (row.actionLoad) {
            Masthead masthead;
            EXPECT_FALSE(LoadActionSiteMasthead(masthead, file));
        } else {
            EXPECT_EQ(nullptr, AddSiteFromMasthead(file, false));
        }
        EXPECT_EQ(before + 1, Count(EventMessages(), row.message)) << EventMessages();
        EXPECT_EQ(1u, SiteNames().size());
    }
}

// The site's masthead copy cannot be made: the failure is reported by its
// kind and the new site is gone again, so that a later try can make it.
int gCopyError = 0;
int FailingMastheadCopy(const char* path, int flags, mode_t mode) {
    const std::string name = path;
    if ((flags & O_CREAT) && name.size() > 9 && name.compare(name.size() - 9, 9, "/Masthead") == 0) {
        errno = gCopyError;
        return -1;
    }
    return FileSystemCalls::Real().Open(path, flags, mode);
}

TEST_F(MastheadSubscriptionTest, AFileFailureWhileCreatingUndoesTheSite) {
    const FileLocation product(relay->MastheadFile("Product Site").c_str());
    const URL productURL(ConstData(relay->SiteURL("Product Site")));
    const struct {
        int error;
        const char* message;
    } rows[] = {{ENOSPC, "DiskFullError"}, {EACCES, "FilePermissionError"}, {EIO, "FileIOError"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        {
            FileSystemCallsOverride calls;
            gCopyError = row.error;
            calls.Calls().Open = &FailingMastheadCopy;
            EXPECT_EQ(nullptr, AddSiteFromMasthead(product, false));
        }
        EXPECT_NE(std::string::npos, EventMessages().find(row.message)) << EventMessages();
        EXPECT_TRUE(SiteNames().empty());
        EXPECT_EQ(nullptr, SiteMapHolder::SearchForSiteLocator(productURL));
    }
    Site* site = AddSiteFromMasthead(product, false);
    ASSERT_NE(nullptr, site);
    EXPECT_EQ(ReadWholeFile(relay->MastheadFile("Product Site")), StoredMasthead(*site));
}

TEST_F(MastheadSubscriptionTest, TheInstalledMastheadSetsTheClientOptionsAndOperatorSites) {
    SetList("Administrators", "op1");
    ScopeExit noAdministrators([] { SetList("Administrators", nullptr); });
    Site* action = InstalledActionSite();
    ASSERT_NE(nullptr, action);
    EXPECT_TRUE(action->IsMasterActionSite());
    const OptionsManager& options = OptionsManager::The();
    EXPECT_EQ(relay->URL("/cgi-bin/quellport/clientregister.exe"), options.RegistrationUrl().CString());
    EXPECT_EQ(relay->URL("/cgi-bin/quellport/PostResults.exe"), options.ReportUrl().CString());
    EXPECT_EQ((std::vector<std::string>{"ActionSite", "opsite1"}), SiteNames());

    // Resolving again with the same administrators changes nothing.
    ResolveOperatorSites();
    EXPECT_EQ(2u, SiteNames().size());
}

TEST_F(MastheadSubscriptionTest, SubscribingTheActionSitesOwnMastheadReplacesTheAgentsFile) {
    Site* action = InstalledActionSite();
    ASSERT_NE(nullptr, action);
    HookOverride<ActionCommandHooks> hooks;
    InstallActionCommandHooks();
    const std::string before = ReadWholeFile(installed);

    // A copy that cannot be made: the agent's masthead path lies below a
    // plain file. Nothing changes.
    testsupport::WriteWholeFile(dir / "plain", "x");
    {
        testsupport::ActionMastheadPathOverride unwritable(dir / "plain/actionsite.avtm");
        EXPECT_EQ(nullptr, ActionCommandHooks::The().AddSiteFromMasthead(FixtureFile("weekly-action")));
        EXPECT_NE(std::string::npos, EventMessages().find("ReplaceMastheadFailed"));
    }
    EXPECT_EQ(before, ReadWholeFile(installed));
    EXPECT_EQ(before, StoredMasthead(*action));
    EXPECT_EQ(86400u, action->Schedule().publisherRepeat);

    // The copy made: the agent's file, FIPS decided again, the site refreshed.
    const size_t fipsLines = Count(ClientLog(), "FIPS mode disabled by default.");
    EXPECT_EQ(action, ActionCommandHooks::The().AddSiteFromMasthead(FixtureFile("weekly-action")));
    const std::string weekly = ReadWholeFile(Fixture("weekly-action"));
    EXPECT_NE(before, weekly);
    EXPECT_EQ(weekly, ReadWholeFile(installed));
    EXPECT_EQ(weekly, StoredMasthead(*action));
    EXPECT_EQ(7u * 86400u, action->Schedule().publisherRepeat);
    EXPECT_EQ(fipsLines + 1, Count(ClientLog(), "FIPS mode disabled by default."));
    EXPECT_EQ(1u, SiteNames().size());
}

TEST_F(MastheadSubscriptionTest, ASiteIsFoundByTheChecksumOfItsURL) {
    // The catalogue check value of this CRC-32 (MSB first, register and
    // result complemented) for "123456789".
    new Site(Stringy("check"), URL(ConstData("123456789")), SiteType(false, 0, nullptr, nullptr), Stringy());
    EXPECT_TRUE(ExistsMatchingSite(0xFC891918u));
    EXPECT_FALSE(ExistsMatchingSite(0xFC891919u));
    EXPECT_FALSE(ExistsMatchingSite(~0xFC891918u));
}

TEST_F(MastheadSubscriptionTest, TheEngineReadsTheActionLockControllerThroughTheContext) {
    EXPECT_FALSE(GetInspectorSystemData(nullptr));
    HookOverride<EvaluationHooks> hooks;
    const InspectorCallbacks callbacks = TavrelContext::MakeCallbacks();
    InspectorSystemData data = {};
    OptionsManager::The().SetActionLockController("console");
    ASSERT_TRUE(callbacks.GetInspectorSystemData(&data));
    EXPECT_EQ(uint32_t{OptionsManager::ActionLockControllerNobody}, data.actionLockController)
        << "before start-up wires the agent in, nobody";
    InstallEvaluationHooks();
    ASSERT_TRUE(callbacks.GetInspectorSystemData(&data));
    EXPECT_EQ(uint32_t{OptionsManager::ActionLockControllerConsole}, data.actionLockController);
    EXPECT_FALSE(callbacks.GetInspectorSystemData(nullptr));
}

}  // namespace
