// The re-test of a held-back action, kind by kind, against the states the
// tests choose: subscribed and unsubscribed sites, console logins and
// displays through the console-login table, the server's apparent date
// through the evaluation hooks, the masthead's mirror URL, the relay's
// answer through the download relay table, download job markers in a real
// storage folder, the action lock in a real configuration file, and
// relevance clauses evaluated by our engine library. The engine's context
// answers the settings "origin", "index" and "site" with what was current
// when it asked, so a clause that is true only in the right evaluation
// context shows that the re-test set it up.
#include "actions/lifecycle/TestConstraint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "actions/items/ConsoleLoginHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/GroupActivationConstraint.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/OriginKestleID.h"
#include "evaluation/loading/RawInspectorEvaluator.h"
#include "evaluation/content/AdviceList.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "support/EngineTestContext.h"
#include "support/TestSupport.h"

namespace {

using Code = ActionStateCode;

constexpr const char* cSubscribedUrl = "http://relay.example:52311/cgi-bin/bfgather.exe/updates";
constexpr const char* cOtherUrl = "http://relay.example:52311/cgi-bin/bfgather.exe/gone";
constexpr const char* cSiteName = "Updates";
constexpr uint64_t cActionId = 4711;
constexpr uint32_t cIndex = 12;
// What the evaluation around the re-test had as origin; it must get it back.
constexpr uint64_t cOuterOrigin = 5;

constexpr const char* cTrue = "world \"color\" = \"blue\"";
constexpr const char* cFalse = "world \"color\" = \"red\"";

uint32_t K(Code code) { return static_cast<uint32_t>(code); }
Instant At(const char* text) { return Instant(TextToTime(ConstData(text))); }

// The state a row chooses.
struct World {
    bool localLogin = false, remoteLogin = false, localDisplay = false, remoteDisplay = false;
    const char* serverDate = "Sat, 01 Jan 2000 00:00:00 +0000";
    const char* mirrorUrl = "";
    bool relayHasDownloads = false;
    // The job folder of the action: "" nothing, "ready", "failed"; or the
    // download manager left unconfigured.
    const char* job = "";
    bool unconfigured = false;
    bool locked = false;
};

World gWorld;
int gRelayQuestions = 0;
bool LocalLogin() { return gWorld.localLogin; }
bool RemoteLogin() { return gWorld.remoteLogin; }
bool LocalDisplay() { return gWorld.localDisplay; }
bool RemoteDisplay() { return gWorld.remoteDisplay; }
Instant ServerDate() { return At(gWorld.serverDate); }
bool RelayQuery(uint64_t actionId, DownloadConfiguration&) {
    EXPECT_EQ(actionId, cActionId);
    ++gRelayQuestions;
    return gWorld.relayHasDownloads;
}

// Answers "origin", "index" and "site" with what is current when the
// engine asks.
class ContextTestContext : public testsupport::EngineTestContext {
public:
    bool GetValue(const char* name, char* out, uint32_t size) override {
        std::string value;
        if (std::strcmp(name, "origin") == 0) {
            value = std::to_string(OriginKestleID::m_originKestleID);
        } else if (std::strcmp(name, "index") == 0) {
            value = std::to_string(AdviceList::TheAdviceList().CurrentItemIndex());
        } else if (std::strcmp(name, "site") == 0) {
            const SiteMap* site = SiteMapHolder::CurrentSite();
            value = site ? site->Name().CString() : "none";
        } else {
            return EngineTestContext::GetValue(name, out, size);
        }
        if (value.size() >= size) return false;
        std::memcpy(out, value.c_str(), value.size() + 1);
        return true;
    }
};

// A clause true only in the evaluation context for the subscribed site at
// index, with origin as the origin item.
std::string InContext(uint64_t origin, uint32_t index) {
    return "setting \"origin\" = \"" + std::to_string(origin) + "\" and setting \"index\" = \"" +
           std::to_string(index) + "\" and setting \"site\" = \"" + cSiteName + "\"";
}

std::unique_ptr<GroupActivationConstraint> Group(
    std::initializer_list<std::tuple<uint64_t, uint32_t, const char*, std::string>> subActions) {
    auto group = std::make_unique<GroupActivationConstraint>();
    for (const auto& [origin, offset, site, clause] : subActions) group->AddSubAction(origin, offset, site, clause);
    return group;
}

class TestConstraintRetest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool bound = false;
        if (!bound) {
            RawInspectorEvaluator::ForgetForTesting();
            ASSERT_TRUE(RawInspectorEvaluator::LoadEngine(
                FileLocation(testsupport::BuiltEngine("recording").c_str()), "libEngine.so"));
            bound = true;
        }
        setenv("ZIV_ENGINE_RECORD", m_record.c_str(), 1);
        m_context.SetWorld({{"color", "blue"}});
        m_savedContext = AdviceListReceiver::context;
        AdviceListReceiver::context = &m_context;
        SiteMapHolder::AddSiteMapToList(
            new SiteMap(FileLocation("/sites/Updates"), Stringy(cSiteName), URL(ConstData(cSubscribedUrl))));
        OriginKestleID::m_originKestleID = cOuterOrigin;
        m_logins.Hooks().ExistsUILocalLogin = LocalLogin;
        m_logins.Hooks().ExistsUIRemoteLogin = RemoteLogin;
        m_logins.Hooks().ExistsUILocalDisplay = LocalDisplay;
        m_logins.Hooks().ExistsUIRemoteDisplay = RemoteDisplay;
        m_evaluation.Hooks().ApparentServerDate = ServerDate;
        m_relay.Hooks().DownloadsAvailable = RelayQuery;
        m_savedMirror = OptionsManager::The().MirrorDownloadUrl();
        m_savedStorage = ClientDownloadManager::The().GetStoragePath();
        OptionsManager::The().ResetActionLockOmit();
    }
    void TearDown() override {
        unsetenv("ZIV_ENGINE_RECORD");
        AdviceListReceiver::context = m_savedContext;
        SiteMapHolder::SetCurrentSite(nullptr);
        SiteMapHolder::ReleaseAll();
        OriginKestleID::m_originKestleID = 0;
        OptionsManager::The().SetMirrorDownloadUrl(m_savedMirror);
        ClientDownloadManager::The().SetStoragePath(m_savedStorage);
        gWorld = World();
    }

    // Puts the row's world in place: logins, dates and the relay through
    // the tables, the mirror URL, the job folder and the lock setting.
    void Enter(const World& world) {
        gWorld = world;
        gRelayQuestions = 0;
        OptionsManager::The().SetMirrorDownloadUrl(Stringy(world.mirrorUrl));
        const std::string storage = m_dir / "downloads";
        std::filesystem::remove_all(storage);
        ClientDownloadManager::The().SetStoragePath(world.unconfigured ? FileLocation() : FileLocation(storage.c_str()));
        const std::string job = storage + "/" + cSiteName + "/" + std::to_string(cActionId);
        if (std::strcmp(world.job, "ready") == 0) {
            std::filesystem::create_directories(job);
            testsupport::WriteWholeFile(job + "/0", "1");
        } else if (std::strcmp(world.job, "failed") == 0) {
            std::filesystem::create_directories(job);
            testsupport::WriteWholeFile(job + "/failed", "");
        }
        m_config.Clear();
        if (world.locked) m_config.SetDatedSetting("__LockState", "true", "Mon, 01 Jun 2026 10:00:00 +0000");
        m_config.Write();
    }

    testsupport::TempDir m_dir;
    std::string m_record = m_dir / "engine-calls.txt";
    ContextTestContext m_context;
    InspectorContext* m_savedContext = nullptr;
    HookOverride<ConsoleLoginHooks> m_logins;
    HookOverride<EvaluationHooks> m_evaluation;
    HookOverride<DownloadRelayHooks> m_relay;
    ActionManagerOverride m_manager;
    testconfig::TestConfigFile m_config;
    Stringy m_savedMirror;
    FileLocation m_savedStorage;
    // Not an action site, so that the action lock applies to it.
    Site m_subscribed{Stringy(cSiteName), Stringy(cSubscribedUrl)};
};

struct Row {
    const char* name;
    std::function<void(TestConstraint&)> fill;
    World world;
    uint16_t flags = ActionStateFlags::cStateSet;
    bool wait;
    // How often the relay is asked whether it holds the downloads.
    int relayQuestions = 0;
};

void Fill(TestConstraint& constraint, Code code, const char* site = cSubscribedUrl) {
    constraint.Fill(K(code), cActionId, site);
}
void User(TestConstraint& constraint, const char* requirement, bool remoteAllowed, bool displayOnly) {
    constraint.Fill(K(Code::UserRequirementUnmet), cActionId, requirement);
    constraint.SetUserRequirement(remoteAllowed, displayOnly);
}
void Distribution(TestConstraint& constraint, const char* until, bool relayMirror) {
    constraint.Fill(K(Code::AwaitingDistribution), cActionId);
    constraint.SetDistribution(until ? At(until) : Instant(), relayMirror);
}
void Status(TestConstraint& constraint, uint32_t stored, const char* site = cSubscribedUrl) {
    constraint.FillWithStatus(K(Code::AwaitingDownloads), cActionId, site, stored);
}
void Clause(TestConstraint& constraint, Code code, const std::string& clause, const char* site = cSubscribedUrl) {
    constraint.FillWithClause(K(code), cActionId, site, clause);
}

constexpr const char* cUntil = "Mon, 01 Jun 2020 12:00:00 +0000";
constexpr const char* cBefore = "Mon, 01 Jun 2020 11:59:59 +0000";
constexpr const char* cAfter = "Mon, 01 Jun 2020 12:00:01 +0000";
constexpr const char* cMirror = "http://mirror.example/files";

World Logins(bool local, bool remote, bool localDisplay, bool remoteDisplay) {
    World world;
    world.localLogin = local;
    world.remoteLogin = remote;
    world.localDisplay = localDisplay;
    world.remoteDisplay = remoteDisplay;
    return world;
}
World Dated(const char* serverDate, const char* mirror = "", bool relay = false) {
    World world;
    world.serverDate = serverDate;
    world.mirrorUrl = mirror;
    world.relayHasDownloads = relay;
    return world;
}
World Job(const char* job, bool relay = false, bool unconfigured = false) {
    World world;
    world.job = job;
    world.relayHasDownloads = relay;
    world.unconfigured = unconfigured;
    return world;
}
World Locked(bool locked) {
    World world;
    world.locked = locked;
    return world;
}

TEST_F(TestConstraintRetest, EveryKindAgainstItsStates) {
    namespace F = ActionStateFlags;
    const std::string inContext = InContext(77, cIndex);
    const Row rows[] = {
        // Group activation: the first true sub-action or unsubscribed site
        // releases; its context is the sub-action's own.
        {"1 without sub-actions", [](TestConstraint& c) {
             Fill(c, Code::ActivationFalse);
             c.SetGroupActivation(Group({}));
         }, {}, F::cStateSet, true},
        {"1 every sub-action false", [](TestConstraint& c) {
             Fill(c, Code::ActivationFalse);
             c.SetGroupActivation(Group({{1, 1, cSubscribedUrl, cFalse}, {2, 3, cSubscribedUrl, InContext(2, 13)}}));
         }, {}, F::cStateSet, true},
        {"1 second sub-action true in its own context", [](TestConstraint& c) {
             Fill(c, Code::ActivationFalse);
             c.SetGroupActivation(Group({{1, 1, cSubscribedUrl, cFalse}, {88, 3, cSubscribedUrl, InContext(88, 15)}}));
         }, {}, F::cStateSet, false},
        {"1 sub-action of an unsubscribed site", [](TestConstraint& c) {
             Fill(c, Code::ActivationFalse);
             c.SetGroupActivation(Group({{1, 1, cSubscribedUrl, cFalse}, {2, 2, cOtherUrl, cFalse}}));
         }, {}, F::cStateSet, false},
        {"1 without a group activation: its clause, false", [](TestConstraint& c) {
             Clause(c, Code::ActivationFalse, cFalse);
         }, {}, F::cStateSet, true},
        {"1 without a group activation: its clause, true", [](TestConstraint& c) {
             Clause(c, Code::ActivationFalse, cTrue);
         }, {}, F::cStateSet, false},
        {"1 without a group activation or clause", [](TestConstraint& c) { Fill(c, Code::ActivationFalse); },
         {}, F::cStateSet, false},
        // User requirement: displays count for RequireUser, logins for
        // RequireNoUser, remote ones only where allowed.
        {"4 no requirement text", [](TestConstraint& c) { User(c, "", true, false); },
         Logins(true, true, true, true), F::cStateSet, true},
        {"4 RequireUser display-only", [](TestConstraint& c) { User(c, "RequireUser", true, true); },
         Logins(true, true, true, true), F::cStateSet, true},
        {"4 RequireUser local display", [](TestConstraint& c) { User(c, "RequireUser", false, false); },
         Logins(false, false, true, false), F::cStateSet, false},
        {"4 RequireUser a login without a display", [](TestConstraint& c) { User(c, "RequireUser", true, false); },
         Logins(true, true, false, false), F::cStateSet, true},
        {"4 RequireUser remote display allowed", [](TestConstraint& c) { User(c, "RequireUser", true, false); },
         Logins(false, false, false, true), F::cStateSet, false},
        {"4 RequireUser remote display not allowed", [](TestConstraint& c) { User(c, "RequireUser", false, false); },
         Logins(false, false, false, true), F::cStateSet, true},
        {"4 RequireNoUser local login", [](TestConstraint& c) { User(c, "RequireNoUser", false, false); },
         Logins(true, false, false, false), F::cStateSet, true},
        {"4 RequireNoUser nobody", [](TestConstraint& c) { User(c, "RequireNoUser", true, false); },
         Logins(false, false, true, true), F::cStateSet, false},
        {"4 RequireNoUser remote login counted", [](TestConstraint& c) { User(c, "RequireNoUser", true, false); },
         Logins(false, true, false, false), F::cStateSet, true},
        {"4 RequireNoUser remote login not counted", [](TestConstraint& c) { User(c, "RequireNoUser", false, false); },
         Logins(false, true, false, false), F::cStateSet, false},
        {"4 another text", [](TestConstraint& c) { User(c, "requireuser", true, false); },
         Logins(true, true, true, true), F::cStateSet, true},
        {"4 another text, nobody", [](TestConstraint& c) { User(c, "None", true, false); },
         Logins(false, false, false, false), F::cStateSet, true},
        // Sites and the lock.
        {"202 subscribed", [](TestConstraint& c) { Fill(c, Code::SiteNotSubscribed); }, {}, F::cStateSet, false},
        {"202 not subscribed", [](TestConstraint& c) { Fill(c, Code::SiteNotSubscribed, cOtherUrl); }, {},
         F::cStateSet, true},
        {"203 locked", [](TestConstraint& c) { Fill(c, Code::ActionLocked); }, Locked(true), F::cStateSet, true},
        {"203 unlocked", [](TestConstraint& c) { Fill(c, Code::ActionLocked); }, Locked(false), F::cStateSet, false},
        {"203 locked, site gone", [](TestConstraint& c) { Fill(c, Code::ActionLocked, cOtherUrl); }, Locked(true),
         F::cStateSet, false},
        {"206 local login", [](TestConstraint& c) { Fill(c, Code::LoginRequired); },
         Logins(true, false, false, false), F::cStateSet, false},
        {"206 remote login only", [](TestConstraint& c) { Fill(c, Code::LoginRequired); },
         Logins(false, true, true, true), F::cStateSet, true},
        // Distribution: the server's date against the until time, or the
        // relay when the mirror delivers and no time is set.
        {"208 before", [](TestConstraint& c) { Distribution(c, cUntil, false); }, Dated(cBefore), F::cStateSet, true},
        {"208 at", [](TestConstraint& c) { Distribution(c, cUntil, false); }, Dated(cUntil), F::cStateSet, false},
        {"208 after", [](TestConstraint& c) { Distribution(c, cUntil, false); }, Dated(cAfter), F::cStateSet, false},
        {"208 relay mirror without a mirror URL", [](TestConstraint& c) { Distribution(c, cUntil, true); },
         Dated(cBefore, "", true), F::cStateSet, true},
        {"208 mirror, no time, no URL", [](TestConstraint& c) { Distribution(c, nullptr, true); },
         Dated(cBefore, "", false), F::cStateSet, false},
        {"208 mirror before", [](TestConstraint& c) { Distribution(c, cUntil, true); }, Dated(cBefore, cMirror, true),
         F::cStateSet, true},
        {"208 mirror after", [](TestConstraint& c) { Distribution(c, cUntil, true); }, Dated(cAfter, cMirror, false),
         F::cStateSet, false},
        {"208 mirror, no time, relay has them", [](TestConstraint& c) { Distribution(c, nullptr, true); },
         Dated(cBefore, cMirror, true), F::cStateSet, false, 1},
        {"208 mirror, no time, relay lacks them", [](TestConstraint& c) { Distribution(c, nullptr, true); },
         Dated(cAfter, cMirror, false), F::cStateSet, true, 1},
        // Download status, compared with the stored one or read alone.
        {"209 site gone", [](TestConstraint& c) { Status(c, K(Code::NoState), cOtherUrl); }, Job("failed"),
         F::cStateSet, false},
        {"209 compare, unchanged", [](TestConstraint& c) { Status(c, DownloadManager::JobStartable); }, Job(""),
         F::cStateSet, true},
        {"209 compare, changed", [](TestConstraint& c) { Status(c, DownloadManager::JobStartable); }, Job("ready"),
         F::cStateSet, false},
        {"209 compare, failed unchanged", [](TestConstraint& c) { Status(c, DownloadManager::JobFailed); },
         Job("failed", true), F::cStateSet, true},
        {"209 ready", [](TestConstraint& c) { Fill(c, Code::AwaitingDownloads); }, Job("ready"), F::cStateSet, false},
        {"209 unconfigured", [](TestConstraint& c) { Fill(c, Code::AwaitingDownloads); }, Job("", false, true),
         F::cStateSet, false},
        {"209 failed, relay lacks them", [](TestConstraint& c) { Fill(c, Code::AwaitingDownloads); }, Job("failed"),
         F::cStateSet, true, 1},
        {"209 failed, relay has them", [](TestConstraint& c) { Fill(c, Code::AwaitingDownloads); },
         Job("failed", true), F::cStateSet, false, 1},
        {"209 startable, relay lacks them", [](TestConstraint& c) { Fill(c, Code::AwaitingDownloads); }, Job(""),
         F::cStateSet, true, 1},
        // Restart marks of the item's own block.
        {"211 requires restart", [](TestConstraint& c) { c.Fill(K(Code::AwaitingRestart), cActionId); }, {},
         F::cStateSet | F::cRequiresRestart, true},
        {"211 may require restart only", [](TestConstraint& c) { c.Fill(K(Code::AwaitingRestart), cActionId); }, {},
         F::cStateSet | F::cMayRequireRestart, false},
        {"212 may require restart", [](TestConstraint& c) { c.Fill(K(Code::AwaitingPossibleRestart), cActionId); },
         {}, F::cMayRequireRestart, true},
        {"212 requires restart only", [](TestConstraint& c) { c.Fill(K(Code::AwaitingPossibleRestart), cActionId); },
         {}, F::cRequiresRestart, false},
        // The default: the clause of a non-zero kind, in its context.
        {"0 never waits, clause or not", [](TestConstraint& c) { Clause(c, Code::NoState, cFalse); }, {},
         F::cStateSet, false},
        {"2 clause false", [](TestConstraint& c) { Clause(c, Code::TimeRangeOutside, cFalse); }, {}, F::cStateSet,
         true},
        {"2 clause true", [](TestConstraint& c) { Clause(c, Code::TimeRangeOutside, cTrue); }, {}, F::cStateSet,
         false},
        {"9 clause in the item's context", [inContext](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::LockedByRelevance), cActionId, cSubscribedUrl, inContext,
                                        ConstData("77"));
         }, {}, F::cStateSet, false},
        {"9 clause for another origin", [inContext](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::LockedByRelevance), cActionId, cSubscribedUrl, inContext,
                                        ConstData("78"));
         }, {}, F::cStateSet, true},
        {"2 clause false, site gone", [](TestConstraint& c) { Clause(c, Code::TimeRangeOutside, cFalse, cOtherUrl); },
         {}, F::cStateSet, false},
        {"7 no clause", [](TestConstraint& c) { Fill(c, Code::TryLimitReached); }, {}, F::cStateSet, false},
        {"217 clause false", [](TestConstraint& c) { Clause(c, Code::AwaitingUser, cFalse); }, {}, F::cStateSet,
         true},
        // Suppressed: only the clause counts, whatever the kind says.
        {"suppressed 211, true clause", [](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::AwaitingRestart), cActionId, cSubscribedUrl, cTrue);
         }, {}, F::cStateSet | F::cRequiresRestart, false},
        {"suppressed 211, false clause", [](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::AwaitingRestart), cActionId, cSubscribedUrl, cFalse);
         }, {}, F::cRequiresRestart, true},
        {"suppressed 202, site gone", [](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::SiteNotSubscribed), cActionId, cOtherUrl, cFalse);
         }, {}, F::cStateSet, false},
        {"suppressed 4, true clause", [](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::UserRequirementUnmet), cActionId, cSubscribedUrl, cTrue);
         }, Logins(false, false, false, false), F::cStateSet, false},
        {"suppressed 1 with a group, false clause", [](TestConstraint& c) {
             c.FillWithSuppressedClause(K(Code::ActivationFalse), cActionId, cSubscribedUrl, cFalse);
             c.SetGroupActivation(Group({{1, 1, cOtherUrl, cTrue}}));
         }, {}, F::cStateSet, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Enter(row.world);
        ActionManagerOverride manager;
        TestConstraint constraint;
        row.fill(constraint);
        const uint32_t kind = constraint.Kind();
        Notation notation;
        notation.ActionState().flagWord = row.flags;
        EXPECT_EQ(constraint.StillConstrained(notation, cIndex), row.wait);
        EXPECT_EQ(gRelayQuestions, row.relayQuestions);
        EXPECT_EQ(OriginKestleID::m_originKestleID, cOuterOrigin);
        EXPECT_EQ(SiteMapHolder::CurrentSite(), nullptr);
        if (row.wait) {
            // Still held back: the reason stays for the next pass.
            EXPECT_EQ(constraint.Kind(), kind);
            EXPECT_EQ(constraint.ActionId(), cActionId);
            continue;
        }
        // Released: purged, so the next pass offers the action at once.
        EXPECT_EQ(constraint.Kind(), 0u);
        EXPECT_EQ(constraint.ActionId(), 0u);
        EXPECT_FALSE(constraint.HasClause() || constraint.Suppressed() || constraint.CompareStatus() ||
                     constraint.RelayMirror() || constraint.DisplayOnly() || constraint.RemoteAllowed());
        EXPECT_EQ(constraint.SiteURL(), "");
        EXPECT_EQ(constraint.Clause(), "");
        EXPECT_EQ(constraint.GroupActivation(), nullptr);
        EXPECT_EQ(constraint.OriginItemId(), 0u);
        EXPECT_FALSE(constraint.StillConstrained(notation, cIndex));
    }
}

TEST_F(TestConstraintRetest, FillersPurgeFirstAndReadTheOriginAsDecimal) {
    TestConstraint constraint;
    constraint.FillWithStatus(K(Code::AwaitingDownloads), 9, cSubscribedUrl, 3);
    constraint.SetUserRequirement(true, true);
    constraint.SetDistribution(At(cUntil), true);
    constraint.SetGroupActivation(Group({{1, 1, cSubscribedUrl, cTrue}}));
    constraint.FillWithClause(K(Code::TimeRangeOutside), 10, cOtherUrl, cFalse);
    EXPECT_EQ(constraint.Kind(), 2u);
    EXPECT_EQ(constraint.ActionId(), 10u);
    EXPECT_EQ(constraint.SiteURL(), cOtherUrl);
    EXPECT_EQ(constraint.Clause(), cFalse);
    EXPECT_TRUE(constraint.HasClause());
    EXPECT_FALSE(constraint.CompareStatus() || constraint.RemoteAllowed() || constraint.DisplayOnly() ||
                 constraint.RelayMirror() || constraint.Suppressed());
    EXPECT_EQ(constraint.GroupActivation(), nullptr);

    struct Origin {
        const char* text;
        uint64_t id;
    };
    const Origin origins[] = {{"123", 123}, {"18446744073709551615", 18446744073709551615ull}, {"12a", 0},
                              {"", 0}, {"18446744073709551616", 0}};
    for (const Origin& origin : origins) {
        SCOPED_TRACE(origin.text);
        constraint.FillWithSuppressedClause(K(Code::ActivationFalse), 11, cSubscribedUrl, cTrue,
                                            ConstData(origin.text));
        EXPECT_EQ(constraint.OriginItemId(), origin.id);
        EXPECT_TRUE(constraint.Suppressed() && constraint.HasClause());
    }
}

TEST(GroupActivationConstraint, TextsAreSharedAndTheEleventhOverflows) {
    GroupActivationConstraint group;
    group.AddSubAction(1, 1, "site a", "clause 0");
    group.AddSubAction(2, 2, "site b", "clause 0");
    group.AddSubAction(3, 3, "site a", "clause 1");
    ASSERT_EQ(group.GetSubActionCount(), 3u);
    EXPECT_EQ(group.GetRelevanceExpression(1), "clause 0");
    EXPECT_EQ(group.GetSiteContext(2), "site a");
    EXPECT_EQ(group.GetKestleContext(2), 3u);
    EXPECT_EQ(group.GetSubActionOffset(1), 2u);
    for (int i = 2; i < 10; ++i) group.AddSubAction(10 + i, 10 + i, "site a", "clause " + std::to_string(i));
    EXPECT_FALSE(group.Overflow());
    EXPECT_EQ(group.GetSubActionCount(), 11u);
    // A known text still fits; the eleventh distinct one overflows and is
    // not recorded.
    group.AddSubAction(30, 30, "site c", "clause 9");
    EXPECT_FALSE(group.Overflow());
    group.AddSubAction(31, 31, "site c", "clause 10");
    EXPECT_TRUE(group.Overflow());
    EXPECT_EQ(group.GetSubActionCount(), 12u);
    EXPECT_EQ(group.GetSiteContext(11), "site c");
}

}  // namespace
