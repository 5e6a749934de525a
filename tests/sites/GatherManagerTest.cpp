// The gather manager on a fixed clock: when a pass runs (manual-only, the
// user period and its edges, the 60 s pass check, the non-timer retry),
// which sites it gathers (schedules and their repeats, retry delays after
// failures), what it records and logs, the site deleted for corrupt data,
// the gather commands; and the action-site epoch check. The synchronisation
// itself is replaced by a recorder here; the relay tests run the real one.
#include "sites/GatherManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/walk/AdvicePool.h"
#include "foundation/languages/ManyVersionToText.h"
#include "foundation/streams/ChecksumReceiver.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteMapHolder.h"
#include "sites/gathering/GatheredFileListCheck.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/EngineTestContext.h"
#include "support/EnvironmentOverrides.h"
#include "support/InstalledSiteHooks.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

using testsupport::TempDir;

// 2026-03-02 00:00:00 UTC, a Monday.
constexpr int64_t cMidnight = 1772409600;
Instant AtSeconds(int64_t seconds) { return Instant(seconds * TimeInterval::cMicrosecondsPerSecond); }
SimulatedClock gClock{AtSeconds(cMidnight)};
void SetTime(int64_t secondsAfterMidnight) { gClock.SetNow(AtSeconds(cMidnight + secondsAfterMidnight)); }
void Advance(int64_t seconds) { gClock.SetNow(gClock.Now() + TimeInterval::Seconds(seconds)); }

// What the recording synchroniser saw and answers.
struct SyncCall {
    std::string site;
    std::string masthead;
    std::string gatherURL;
    bool removalCallback;
};
std::vector<SyncCall> gCalls;
std::vector<TransportStatusCode> gAnswers;  // taken front first; success when empty

TransportStatus Record(Site& site, GatherManager::RemovalCallback removed, const FileLocation& masthead,
                       const char* gatherURL, bool, AuthenticationHandler&) {
    gCalls.push_back({site.Name().CString(), masthead.FullPathName(), gatherURL, removed != nullptr});
    TransportStatusCode code = cTransportSuccess;
    if (!gAnswers.empty()) {
        code = gAnswers.front();
        gAnswers.erase(gAnswers.begin());
    }
    // As Gather::SyncSite does, the outcome is recorded in the site.
    if (code != cTransportSiteCorrupted) site.FinishedSync(code == cTransportSuccess);
    return TransportStatus(code);
}

std::vector<std::string> Names(const std::vector<SyncCall>& calls) {
    std::vector<std::string> names;
    for (const SyncCall& call : calls) names.push_back(call.site);
    return names;
}

class GatherManagerTest : public testing::Test {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override {
        SetTime(12 * 3600);
        SiteMapHolder::ReleaseAll();
        GatherManager::The().ResetForTesting();
        GatherManager::SetSynchronizer(&Record);
        gCalls.clear();
        gAnswers.clear();
        ControlManager::The().ClearClientResetPending();
    }
    void TearDown() override {
        GatherManager::SetSynchronizer(nullptr);
        GatherManager::The().ResetForTesting();
        if (AdvicePool::Exists()) AdvicePool::DestroyPool();
        Site::ReleaseAll();
        AdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        ControlManager::The().ClearClientResetPending();
    }

    Site& MakeSite(const std::string& name, const SiteType& type = SiteType()) {
        const std::string url = "http://relay.example:52311/sites/" + name;
        Site* site = new Site(Stringy(name.c_str()), URL(ConstData(url)), type, Stringy());
        site->MarkForAutomaticGather();
        return *site;
    }
    Site& MakeMasterActionSite() {
        Site& site = MakeSite("actionsite", SiteType(true, 0, nullptr, nullptr));
        ActionManager::The().SetActionSite(&site);
        return site;
    }
    static void SetOption(const char* name, uint32_t value) {
        ASSERT_TRUE(UnixPlatform::ZIVGlobalOptionStore().SetUInt32(name, value));
    }
    bool Pass(bool force = false) { return GatherManager::The().AutomaticGather(force, auth); }

    static std::vector<std::string> LogEntries() { return testsupport::ClientLogEntries(); }

    testsupport::InstalledSiteHooks siteHooks;
    TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::TimeZoneOverride zone{"UTC0"};
    testsupport::GatherManagerOverride gathering;
    testsupport::ReportManagerOverride reporting;
    ActionManagerOverride actions;
    AuthenticationHandler auth;
};

TEST_F(GatherManagerTest, UserPeriodEdgesManualOnlyAndForce) {
    struct Row {
        int64_t timeOfDay;
        bool manualOnly;
        bool force;
        bool gathers;
    } rows[] = {
        {5 * 3600 + 59 * 60 + 59, false, false, false},
        {6 * 3600, false, false, true},
        {22 * 3600, false, false, true},
        {22 * 3600 + 1, false, false, false},
        {5 * 3600 + 59 * 60 + 59, false, true, true},
        {12 * 3600, true, false, false},
        {12 * 3600, true, true, true},
        {22 * 3600 + 1, true, true, true},
    };
    SetOption("GatherOnlyDuringUserPeriod", 1);
    SetOption("GatherUserPeriodStart", 21600);
    SetOption("GatherUserPeriodEnd", 79200);
    Site& site = MakeSite("content");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.timeOfDay << " manual " << row.manualOnly << " force " << row.force);
        SetOption("GatherManualOnly", row.manualOnly);
        SetTime(row.timeOfDay);
        GatherManager::The().ResetForTesting();
        site.MarkForAutomaticGather();
        gCalls.clear();
        EXPECT_FALSE(Pass(row.force));
        EXPECT_EQ(row.gathers ? 1u : 0u, gCalls.size());
    }
}

TEST_F(GatherManagerTest, PassCheckEverySixtySecondsUnlessARetryIsTriggered) {
    Site& site = MakeSite("content");
    Pass();
    ASSERT_EQ(1u, gCalls.size());

    site.MarkForAutomaticGather();
    Advance(30);
    Pass();
    EXPECT_EQ(1u, gCalls.size()) << "a second unforced call within 60 s runs no pass";

    GatherManager::The().TriggerNonTimerRetry();
    Pass();
    EXPECT_EQ(2u, gCalls.size()) << "a triggered retry runs the next call at once";
    EXPECT_FALSE(GatherManager::The().NonTimerRetryDue());

    site.MarkForAutomaticGather();
    Advance(59);
    Pass();
    EXPECT_EQ(2u, gCalls.size());
    Advance(1);
    Pass();
    EXPECT_EQ(3u, gCalls.size());

    Advance(-3600);  // the clock went back: the pass runs
    site.MarkForAutomaticGather();
    Pass();
    EXPECT_EQ(4u, gCalls.size());
}

TEST_F(GatherManagerTest, RetriesAfterSixtyThreeHundredAndThirtyMinutesThenTheRequiredVersionGoes) {
    Site& site = MakeSite("content");
    site.SetRequiredVersion(7, true);
    const int64_t delays[] = {60, 300, 1800, 1800};
    for (uint32_t failure = 1; failure <= 4; ++failure) {
        SCOPED_TRACE(failure);
        gAnswers = {cTransportChecksumError};
        Pass(true);
        ASSERT_EQ(failure, gCalls.size());
        EXPECT_EQ(failure, site.Statistics().failedSyncs);
        EXPECT_EQ(gClock.Now() + TimeInterval::Seconds(delays[failure - 1]), GatherManager::The().RetryTime(site));
        EXPECT_EQ(failure < 4 ? 7u : 0u, site.GetRequiredVersion());
        EXPECT_EQ(failure < 4, site.HasRequiredVersion());

        Advance(delays[failure - 1] - 1);
        Pass(true);
        EXPECT_EQ(failure, gCalls.size()) << "not before the retry time";
        Advance(1);
    }
}

TEST_F(GatherManagerTest, AFailedSiteWaitsForItsRetryTime) {
    Site& site = MakeSite("content");
    gAnswers = {cTransportChecksumError};
    Pass();
    ASSERT_EQ(1u, gCalls.size());
    const Instant retry = GatherManager::The().RetryTime(site);
    EXPECT_EQ(gClock.Now() + TimeInterval::Seconds(60), retry);

    Advance(59);
    Pass(true);
    EXPECT_EQ(1u, gCalls.size()) << "not before the retry time, forced or not";
    Advance(1);
    Pass(true);
    EXPECT_EQ(2u, gCalls.size());
    EXPECT_EQ(Instant(), GatherManager::The().RetryTime(site)) << "the success clears the retry";

    // A failure with the non-timer flag set clears the flag and sets no delay.
    site.MarkForAutomaticGather();
    site.SetNonTimerGatherFlag(true);
    gAnswers = {cTransportChecksumError};
    Pass(true);
    EXPECT_EQ(3u, gCalls.size());
    EXPECT_FALSE(site.GetNonTimerGatherFlag());
    EXPECT_EQ(Instant(), GatherManager::The().RetryTime(site));

    // A retry 30 minutes or more ahead means the clock went back: one second from now.
    gAnswers = {cTransportChecksumError, cTransportChecksumError};
    Pass(true);  // second failure: 300 s
    Advance(-3600);
    Pass(true);
    EXPECT_EQ(4u, gCalls.size());
    EXPECT_EQ(gClock.Now() + TimeInterval::Seconds(1), GatherManager::The().RetryTime(site));
    Advance(1);
    Pass(true);
    EXPECT_EQ(5u, gCalls.size());
}

TEST_F(GatherManagerTest, RepeatsScheduleTheNextGatherInWholePeriods) {
    struct Row {
        uint32_t repeat;
        int64_t lastScheduledAgo;
        bool due;
        int64_t nextScheduledAgo;  // after the success
    } rows[] = {
        {3600, 10 * 3600, true, 0},             // more than five periods: now
        {3600, 9000, true, 9000 - 7200},        // 2.5 h: last + 2 h
        {3600, 5 * 3600, true, 0},              // five periods exactly: last + 5 h
        {3600, 3599, false, 0},
        {0, 3, true, 0},                        // a repeat of 0 counts as 1 s
        {0, 0, false, 0},
    };
    Site& site = MakeSite("content");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.repeat << " " << row.lastScheduledAgo);
        GatherManager::The().ResetForTesting();
        site.SetPublisherRepeat(row.repeat);
        site.SetLastScheduled(gClock.Now() - TimeInterval::Seconds(row.lastScheduledAgo));
        gCalls.clear();
        Pass();
        ASSERT_EQ(row.due ? 1u : 0u, gCalls.size());
        if (!row.due) continue;
        EXPECT_EQ(gClock.Now() - TimeInterval::Seconds(row.nextScheduledAgo), site.Statistics().lastScheduled);
    }
}

TEST_F(GatherManagerTest, SchedulesOptionsAndTheActionSitesShare) {
    Site& master = MakeMasterActionSite();
    Site& operatorSite = MakeSite("opsite3", SiteType(true, 3, "op", nullptr));
    Site& manual = MakeSite("manual");
    Site& user = MakeSite("user");
    Site& odd = MakeSite("odd");
    manual.SetScheduleOption(2);
    user.SetScheduleOption(1);
    user.SetUserRepeat(600);
    user.SetPublisherRepeat(4000000);
    odd.SetScheduleOption(7);
    master.SetPublisherRepeat(120);
    for (Site* site : {&master, &operatorSite, &manual, &user, &odd}) site->SetLastScheduled(gClock.Now() - TimeInterval::Seconds(700));

    Pass();
    // The master action site first; the operator site follows its repeat;
    // the manual site waits for a forced pass; the odd option never comes.
    EXPECT_EQ((std::vector<std::string>{"actionsite", "opsite3", "user"}), Names(gCalls));
    EXPECT_EQ(120u, operatorSite.Schedule().publisherRepeat);
    EXPECT_TRUE(gCalls[0].removalCallback);
    EXPECT_TRUE(gCalls[1].removalCallback);
    EXPECT_FALSE(gCalls[2].removalCallback);
    // The operator site is verified against the master action site's masthead.
    EXPECT_EQ(StoragePath::SiteMastheadLocation(master.LocalDirectory()).FullPathName(), gCalls[1].masthead);
    EXPECT_EQ(StoragePath::SiteMastheadLocation(user.LocalDirectory()).FullPathName(), gCalls[2].masthead);

    gCalls.clear();
    Pass(true);
    EXPECT_EQ((std::vector<std::string>{"manual"}), Names(gCalls));

    // Without a master action site, action sites are skipped.
    ActionManager::The().SetActionSite(nullptr);
    operatorSite.MarkForAutomaticGather();
    gCalls.clear();
    Pass(true);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(GatherManagerTest, OutcomesAreLogged) {
    Site& site = MakeSite("product");
    uint32_t parts[] = {4, 1, 0};
    site.SetVersionInfo(4, ConstManyVersionRef(parts, parts + 3));
    Pass();
    gAnswers = {cTransportChecksumError};
    site.MarkForAutomaticGather();
    Pass(true);
    Site& plain = MakeSite("plain");
    plain.SetVersionInfo(9, ConstManyVersionRef());
    site.SetScheduleOption(2);
    Pass(true);

    const std::string url = "http://relay.example:52311/sites/product";
    const std::vector<std::string> entries = LogEntries();
    auto has = [&](const std::string& text) {
        for (const std::string& entry : entries) {
            if (entry.find(text) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("Successful Synchronization with KesSite (version 4,1) - '" + gCalls[0].gatherURL + "'"))
        << testing::PrintToString(entries);
    EXPECT_NE(std::string::npos, gCalls[0].gatherURL.find(url));
    EXPECT_TRUE(has("FAILED to Synchronize - Content checksum error.")) << testing::PrintToString(entries);
    EXPECT_TRUE(has("Successful Synchronization with KesSite (version 9) - '")) << testing::PrintToString(entries);
}

TEST_F(GatherManagerTest, CorruptSiteDataDeletesTheSiteAndEndsThePass) {
    testsupport::LoadBuiltEngine();  // the deletion pauses the background walk
    Site& master = MakeMasterActionSite();
    MakeSite("after");
    (void)master;
    gAnswers = {cTransportSiteCorrupted};
    EXPECT_TRUE(Pass());
    EXPECT_EQ((std::vector<std::string>{"actionsite"}), Names(gCalls));
    EXPECT_EQ(nullptr, Site::FindSiteByName(Stringy("actionsite")));
    EXPECT_EQ(nullptr, ActionManager::The().GetActionSite());
    ASSERT_NE(nullptr, Site::FindSiteByName(Stringy("after")));
}

TEST_F(GatherManagerTest, GatherCommands) {
    Site& master = MakeMasterActionSite();
    Site& content = MakeSite("content");
    Pass(true);
    ASSERT_EQ(2u, gCalls.size());

    gCalls.clear();
    GatherManager::The().GatherAction(auth);
    EXPECT_EQ((std::vector<std::string>{"actionsite"}), Names(gCalls));
    gCalls.clear();
    GatherManager::The().GatherSite(content, auth);
    EXPECT_EQ((std::vector<std::string>{"content"}), Names(gCalls));
    gCalls.clear();
    GatherManager::The().GatherAll(auth);
    EXPECT_EQ((std::vector<std::string>{"actionsite", "content"}), Names(gCalls));

    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(content.UrlText().AsConstData());
    const uint32_t crc = checksum.Checksum();
    bool action = true, other = true, current = false;
    gCalls.clear();
    EXPECT_FALSE(GatherManager::The().GatherMatchingSites(action, other, current, content.GetVersion(), false, crc,
                                                          auth));
    EXPECT_TRUE(current);
    EXPECT_FALSE(action);
    EXPECT_FALSE(other);
    EXPECT_TRUE(gCalls.empty()) << "a site already at the version runs no pass";

    EXPECT_TRUE(GatherManager::The().GatherMatchingSites(action, other, current, 12, false, crc, auth));
    EXPECT_FALSE(current);
    EXPECT_FALSE(action);
    EXPECT_TRUE(other);
    EXPECT_EQ((std::vector<std::string>{"content"}), Names(gCalls));
    (void)master;
}

// ---- the action-site epoch ---------------------------------------------

class ActionSiteEpochTest : public GatherManagerTest {
protected:
    void WriteEpoch(const Site& site, const std::string& text) {
        testsupport::WriteWholeFile(
            StoragePath::LocalSiteFile(site.GatherDirectory(), cActionSiteEpochFile).FullPathName(), text);
    }
    static std::string StoredEpoch() {
        bool found = false;
        Stringy stored = UnixPlatform::ZIVGlobalOptionStore().GetString(cActionSiteEpochOption, found);
        return found ? stored.CString() : "<none>";
    }
};

TEST_F(ActionSiteEpochTest, AChangedEpochResetsTheClientACaseChangeDoesNot) {
    struct Row {
        const char* stored;  // null: none
        const char* file;    // null: no file
        bool reset;
        const char* after;
    } rows[] = {
        {nullptr, "7\rrest", false, "7"},  // first: nothing stored yet
        {"41", "42\r\n", true, "42"},
        {"41", "41", false, "41"},
        {"Epoch-A", "epoch-a\n", false, "Epoch-A"},
        {"41", nullptr, false, "41"},
    };
    Site& master = MakeMasterActionSite();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.stored ? row.stored : "-") << " / " << (row.file ? row.file : "-"));
        ControlManager::The().ClearClientResetPending();
        if (row.stored) UnixPlatform::ZIVGlobalOptionStore().SetString(cActionSiteEpochOption, row.stored);
        std::remove(StoragePath::LocalSiteFile(master.GatherDirectory(), cActionSiteEpochFile).FullPathName());
        if (row.file) WriteEpoch(master, row.file);
        OptionsManager::The().SetRegistrationCount(5);

        EXPECT_EQ(row.reset, CheckActionSiteEpoch(master));
        EXPECT_EQ(row.reset, ControlManager::The().GetClientResetPending());
        EXPECT_EQ(row.reset ? 0u : 5u, OptionsManager::The().GetRegistrationCount());
        EXPECT_EQ(row.after, StoredEpoch());
    }
    bool logged = false;
    for (const std::string& entry : LogEntries()) logged = logged || entry.find("Action site epoch changed, starting client reset") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
