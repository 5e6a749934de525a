// The single-action state evaluation over real content: action items
// written into a content file and merged into the content index, their
// relevance and "activate-when" clauses evaluated by our engine library,
// the action lock in a real configuration file, download job markers in a
// real storage folder, and the server's date, the relay's answer and the
// distribution's random draw through their hook tables. Each case checks
// the answer, the state code and flag, the held-back reason and whether the
// action kept its place on the download pending list; the action log lines
// are read back from the event-message file.
#include "actions/lifecycle/ActionStateEvaluator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/downloads/ClientDownloadManager.h"
#include "actions/downloads/DownloadRelayHooks.h"
#include "actions/downloads/JobRetryState.h"
#include "actions/items/ActionData.h"
#include "actions/items/ActionParameterTable.h"
#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionStateCode.h"
#include "actions/items/ActionStateFlags.h"
#include "sites/SiteServiceHooks.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/DownloadFailures.h"
#include "actions/lifecycle/TestConstraint.h"
#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/notations/NotationReference.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "runtime/TestConfigFile.h"
#include "runtime/options/OptionsManager.h"
#include "sites/Notation.h"
#include "formats/url/URL.h"
#include "sites/Site.h"
#include "support/ActionItemText.h"
#include "support/ContentIndexMerge.h"
#include "support/EngineTestContext.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using Code = ActionStateCode;
using Fields = testsupport::ActionFields;

constexpr const char* cSiteUrl = "http://relay.example:52311/cgi-bin/bfgather.exe/updates";
constexpr const char* cSiteName = "Updates";
constexpr uint64_t cId = 31;
constexpr int64_t cSecond = 1000000;
const Instant cNow(1700000000 * cSecond);

Instant gServerDate = cNow;
uint32_t gRandom = 0x7FFFFFFF;
bool gRelayHasDownloads = true;
int gRelayQuestions = 0;
Instant ServerDate() { return gServerDate; }
uint32_t Random(const Site&) { return gRandom; }
bool Relay(uint64_t, DownloadConfiguration&) {
    ++gRelayQuestions;
    return gRelayHasDownloads;
}

uint8_t C(Code code) { return StoredCode(code); }
uint32_t K(Code code) { return static_cast<uint32_t>(code); }

// The fields every action carries unless a case replaces them.
Fields Standard() {
    return {{"Site-Context", cSiteUrl},
            {"Kestle-Context", "17"},
            {"Content-Type", "application/x-Kestle-Windows-Shell"}};
}
Fields With(Fields fields, const std::string& name, const std::string& value) {
    return testsupport::WithActionField(std::move(fields), name, value);
}

struct ItemSpec {
    ItemSpec(Fields f = Standard(), std::string s = "relay\r\n", std::string r = "")  // NOLINT: rows brace it
        : fields(std::move(f)), script(std::move(s)), relevance(std::move(r)) {}
    Fields fields;
    std::string script;
    std::string relevance;  // X-Relevant-When; none when empty
    bool format70 = false;
};

// One action item: a related message whose action part's body holds the
// action's header fields and, after an empty line, its script.
std::string ActionItem(const ItemSpec& spec) {
    std::string header;
    if (!spec.relevance.empty()) header += "X-Relevant-When: " + spec.relevance + "\r\n";
    if (spec.format70) header += "X-Tavrel-Minimum-Required-Client-Version: 7.0.0.0\r\n";
    return testsupport::ActionItemText(cId, header, spec.fields, spec.script);
}

class ActionStateEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LoadBuiltEngine();
        m_context.SetWorld({{"color", "blue"}});
        AdviceListReceiver::context = &m_context;
        m_evaluation.Hooks().ApparentServerDate = ServerDate;
        m_random.Hooks().RandomNumber = Random;
        m_relay.Hooks().DownloadsAvailable = Relay;
        gServerDate = cNow;
        gRandom = 0x7FFFFFFF;
        gRelayHasDownloads = true;
        gRelayQuestions = 0;
        m_savedMirror = OptionsManager::The().MirrorDownloadUrl();
        m_savedStorage = ClientDownloadManager::The().GetStoragePath();
        ClientDownloadManager::The().SetStoragePath(FileLocation((m_dir / "downloads").c_str()));
        OptionsManager::The().ResetActionLockOmit();
        SetLock(false);
    }
    void TearDown() override {
        Unload();
        AdviceListReceiver::context = nullptr;
        OptionsManager::The().SetMirrorDownloadUrl(m_savedMirror);
        OptionsManager::The().ResetActionLockOmit();
        ClientDownloadManager::The().SetStoragePath(m_savedStorage);
    }

    void Unload() {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_file.reset();
    }
    // The content file of the one item, merged into a fresh index.
    void Load(const ItemSpec& spec) {
        Unload();
        const std::string name = m_dir / ("c" + std::to_string(++m_files) + ".zkm");
        testsupport::WriteWholeFile(name, "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n" +
                                              ActionItem(spec) + "--TOP--\r\n");
        m_file = std::make_unique<MessageFile>(&m_site, FileLocation(name.c_str()));
        m_file->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_file, m_dir / "removed"));
        m_index = Index().GetLength();
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() == cId) m_index = i;
        ASSERT_LT(m_index, Index().GetLength());
    }
    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    MessageLocation& Item() { return Index().Record(m_index); }
    NotationActionState Block() {
        NotationReference notation(Item());
        return notation->ActionState();
    }
    void SetFlags(uint16_t flags) {
        NotationReference notation(Item());
        notation.SetMutable()->ActionState().flagWord = flags;
    }
    void SetLock(bool locked) {
        m_config.Clear();
        if (locked) m_config.SetDatedSetting("__LockState", "true", "Mon, 01 Jun 2026 10:00:00 +0000");
        m_config.Write();
    }
    bool Pending() const { return ActionManager::The().GetDownloadPendingList().Find(cId) != nullptr; }

    // An evaluation of the loaded item.
    bool Evaluate(ActionData& data, TestConstraint& constraint, const ActionGroupHeaderSet* headers = nullptr,
                  bool offerPending = false, bool checkDownloads = true) {
        return ActionStateEvaluator(ActionManager::The())
            .EvaluateActionState(m_index, Item(), headers, data, checkDownloads, false, &constraint, offerPending);
    }
    std::string Events() const { return testsupport::ReadWholeFile(m_events); }
    // The job folder of the action.
    std::string JobFolder() const { return m_dir / ("downloads/" + std::string(cSiteName) + "/" + std::to_string(cId)); }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    std::string m_events = m_dir / "events.txt";
    testsupport::EMsgOverride m_emsg{100, m_events};
    testconfig::TestConfigFile m_config;
    testsupport::EngineTestContext m_context;
    HookOverride<EvaluationHooks> m_evaluation;
    HookOverride<SiteServiceHooks> m_random;
    HookOverride<DownloadRelayHooks> m_relay;
    ActionManagerOverride m_manager;
    // Not an action site, so that the action lock applies to it.
    Site m_site{cSiteName, URL(ConstData(cSiteUrl)), SiteType(), ""};
    std::unique_ptr<MessageFile> m_file;
    uint32_t m_index = 0;
    int m_files = 0;
    Stringy m_savedMirror;
    FileLocation m_savedStorage;
};

struct ContentRow {
    const char* name;
    ItemSpec spec;
    uint16_t flags;  // the notation's flag word before
    bool ready;
    uint8_t stateSet;
    uint8_t code;
    bool keptPending;
    uint32_t constraintKind;
};

TEST_F(ActionStateEvaluatorTest, WhatTheItemCarriesDecidesTheCode) {
    const ContentRow rows[] = {
        {"a runnable action", {}, 0x0001, true, 0, 0, true, 0},
        {"octet-stream runs too", {With(Standard(), "Content-Type", "application/octet-stream")}, 0x0001, true, 0, 0,
         true, 0},
        {"an empty script", {Standard(), ""}, 0x0001, false, 1, C(Code::EmptyScript), false, 0},
        {"a non-shell type", {With(Standard(), "Content-Type", "application/x-Python")}, 0x0001, false, 1,
         C(Code::UnsupportedScriptType), true, 0},
        {"a bad kestle-context", {With(Standard(), "Kestle-Context", "17x")}, 0x0001, false, 1,
         C(Code::BadOriginId), false, 0},
        {"an unsubscribed site", {With(Standard(), "Site-Context", "http://relay.example/gone")}, 0x0001, false, 1,
         C(Code::SiteNotSubscribed), false, K(Code::SiteNotSubscribed)},
        {"the second activate-when false",
         {With(With(Standard(), "Activate-When", "world \"color\" = \"blue\""), "activate-when",
               "world \"color\" = \"red\"")},
         0x0001, false, 1, 2, false, 2},
        {"not relevant", {Standard(), "relay\r\n", "world \"color\" = \"red\""}, 0x0001, false, 0, 0, true, 0},
        {"a malformed action-ui-1", {With(Standard(), "Action-UI-1", "1,2,0")}, 0x0001, false, 0, 0, true, 0},
        {"awaiting a restart", {}, ActionStateFlags::cRequiresRestart, false, 1, C(Code::AwaitingRestart), false,
         K(Code::AwaitingRestart)},
        {"awaiting a possible restart", {}, ActionStateFlags::cMayRequireRestart, false, 1,
         C(Code::AwaitingPossibleRestart), false, K(Code::AwaitingPossibleRestart)},
    };
    for (const ContentRow& row : rows) {
        SCOPED_TRACE(row.name);
        Load(row.spec);
        ASSERT_FALSE(Item().Has(Notation::cActionContent70));
        SetFlags(row.flags);
        // Listed before, to see whether the evaluation takes it off.
        ActionManager::The().AddToDownloadPendingList(cId, ActionManager::cPendingDelay);
        ActionData data;
        TestConstraint constraint;
        EXPECT_EQ(Evaluate(data, constraint), row.ready);
        EXPECT_EQ(data.m_stateSet, row.stateSet);
        if (row.stateSet) {
            EXPECT_EQ(data.m_stateCode, row.code);
        }
        EXPECT_EQ(Pending(), row.keptPending);
        EXPECT_EQ(constraint.Kind(), row.constraintKind);
        if (row.ready) {
            EXPECT_EQ(data.m_script, row.spec.script);
        }
        if (row.constraintKind == 2) {
            EXPECT_EQ(constraint.Clause(), "world \"color\" = \"red\"");
            EXPECT_TRUE(constraint.Suppressed());
            EXPECT_EQ(constraint.OriginItemId(), 17u);
        }
        if (row.constraintKind == K(Code::SiteNotSubscribed)) {
            EXPECT_EQ(constraint.SiteURL(), "http://relay.example/gone");
        }
    }
}

TEST_F(ActionStateEvaluatorTest, AnOfferPendingIsEvaluatedToTheEndDespiteAFalseClause) {
    Load({With(Standard(), "Activate-When", "world \"color\" = \"red\"")});
    ActionData data;
    TestConstraint constraint;
    EXPECT_TRUE(Evaluate(data, constraint, nullptr, true));
    EXPECT_EQ(data.m_stateSet, 1);
    EXPECT_EQ(constraint.Kind(), 0u);
}

struct LockRow {
    const char* name;
    const char* exempt;  // null: no "locking-exempt"
    bool omitted;        // the site is on the lock's omission list
    bool locked;
};

TEST_F(ActionStateEvaluatorTest, LockingExemptAgainstTheGlobalAndTheSiteLock) {
    SetLock(true);
    const LockRow rows[] = {
        {"exempt", "1", false, false},          {"not exempt", "0", false, true},
        {"absent", nullptr, false, true},       {"exempt, site omitted", "1", true, false},
        {"not exempt, site omitted: the global lock holds", "0", true, true},
        {"absent, site omitted: only a site lock holds", nullptr, true, false},
    };
    for (const LockRow& row : rows) {
        SCOPED_TRACE(row.name);
        OptionsManager::The().ResetActionLockOmit();
        if (row.omitted) OptionsManager::The().SetActionLockOmitSite(cSiteUrl);
        Load({row.exempt ? With(Standard(), "Locking-Exempt", row.exempt) : Standard()});
        ActionManager::The().AddToDownloadPendingList(cId, ActionManager::cPendingDelay);
        ActionData data;
        TestConstraint constraint;
        EXPECT_EQ(Evaluate(data, constraint), !row.locked);
        if (row.locked) {
            EXPECT_EQ(data.m_stateSet, 1);
            EXPECT_EQ(data.m_stateCode, C(Code::ActionLocked));
            EXPECT_EQ(constraint.Kind(), K(Code::ActionLocked));
            EXPECT_EQ(constraint.SiteURL(), cSiteUrl);
            EXPECT_TRUE(Pending());
        }
    }
}

TEST_F(ActionStateEvaluatorTest, AFalseGroupConstraintOfA70ItemHoldsItAndKeepsItPending) {
    ItemSpec spec;
    spec.format70 = true;
    Load(spec);
    ASSERT_TRUE(Item().Has(Notation::cActionContent70));
    ActionGroupHeaderSet headers;
    headers.SetString(ActionGroupHeaderSet::cActivationConstraint, "world \"color\" = \"red\"");
    ActionManager::The().AddToDownloadPendingList(cId, ActionManager::cPendingDelay);
    ActionData data;
    TestConstraint constraint;
    EXPECT_FALSE(Evaluate(data, constraint, &headers));
    EXPECT_EQ(data.m_stateSet, 1);
    EXPECT_EQ(data.m_stateCode, C(Code::ActivationFalse));
    EXPECT_EQ(constraint.Kind(), K(Code::ActivationFalse));
    EXPECT_TRUE(constraint.HasClause());
    EXPECT_EQ(constraint.Clause(), "world \"color\" = \"red\"");
    EXPECT_TRUE(Pending());

    headers.SetString(ActionGroupHeaderSet::cActivationConstraint, "world \"color\" = \"blue\"");
    headers.SetString(ActionGroupHeaderSet::cUIName, "Name");
    ActionData passed;
    EXPECT_TRUE(Evaluate(passed, constraint, &headers));
    EXPECT_EQ(passed.m_uiName, "Name");
}

TEST_F(ActionStateEvaluatorTest, TheDelayOfALargePeriodDoesNotOverflow) {
    const struct {
        uint32_t period, random;
        uint64_t seconds;
    } rows[] = {
        {10, 0x7FFFFFFF, 600},
        {10, 0, 0},
        {10, 0xFFFFFFFF, 600},  // only the low 31 bits count
        {1, 1, 0},
        {0xFFFFFFFF, 0x7FFFFFFF, 60ull * 0xFFFFFFFFull},
        {0xFFFFFFFF, 0x7FFFFFFE,
         static_cast<uint64_t>(static_cast<unsigned __int128>(60ull * 0xFFFFFFFFull) * 0x7FFFFFFE / 0x7FFFFFFF)},
        {1000000, 0x40000000,
         static_cast<uint64_t>(static_cast<unsigned __int128>(60000000ull) * 0x40000000 / 0x7FFFFFFF)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.period) + " " + std::to_string(row.random));
        EXPECT_EQ(ActionStateEvaluator::DistributionDelaySeconds(row.period, row.random), row.seconds);
    }
}

TEST_F(ActionStateEvaluatorTest, DistributionDelaysThenAsksTheRelayOnce) {
    OptionsManager::The().SetMirrorDownloadUrl(Stringy("http://mirror.example/"));
    Load({With(With(Standard(), "Action-Distribution-Period", "10"), "Action-Requires-Downloads", "1")});
    ActionData data;
    TestConstraint constraint;
    EXPECT_FALSE(Evaluate(data, constraint));
    EXPECT_EQ(data.m_stateCode, C(Code::AwaitingDistribution));
    EXPECT_EQ(Block().distributionStart, cNow + TimeInterval::Seconds(600));
    EXPECT_EQ(constraint.Kind(), K(Code::AwaitingDistribution));
    EXPECT_EQ(constraint.UntilTime(), cNow + TimeInterval::Seconds(600));
    EXPECT_TRUE(constraint.RelayMirror());
    EXPECT_NE(Events().find("ActionLogMessage: (action 31 ) Action temporal distribution - delay for 600 seconds."),
              std::string::npos);

    // Still early: no new draw, no question.
    gServerDate = cNow + TimeInterval::Seconds(599);
    gRandom = 1;
    ActionData early;
    EXPECT_FALSE(Evaluate(early, constraint));
    EXPECT_EQ(early.m_stateCode, C(Code::AwaitingDistribution));
    EXPECT_EQ(Block().distributionStart, cNow + TimeInterval::Seconds(600));

    // The relay lacks the files at the end: the window closes for a new draw.
    gServerDate = cNow + TimeInterval::Seconds(600);
    gRelayHasDownloads = false;
    ActionData missing;
    EXPECT_FALSE(Evaluate(missing, constraint));
    EXPECT_EQ(missing.m_stateCode, C(Code::AwaitingDistribution));
    EXPECT_EQ(Block().distributionStart, Instant());

    // With the files there the action goes on; its script downloads nothing.
    gRelayHasDownloads = true;
    gRandom = 0;
    ActionData ready;
    EXPECT_TRUE(Evaluate(ready, constraint));
    const std::string events = Events();
    EXPECT_NE(events.find("ActionLogMessage: (action 31 ) Distributed - DownloadsAvailable"), std::string::npos);
    EXPECT_NE(events.find("ActionLogMessage: (action 31 ) Empty download list, starting anyway"), std::string::npos);
}

TEST_F(ActionStateEvaluatorTest, ARandomZeroStartsADistributedActionAtOnce) {
    gRandom = 0;
    Load({With(Standard(), "Action-Distribution-Period", "10")});
    ActionData data;
    TestConstraint constraint;
    EXPECT_TRUE(Evaluate(data, constraint));
    EXPECT_EQ(Block().distributionStart, cNow);
}

struct DownloadRow {
    const char* name;
    const char* job;  // "ready", "failed", "retry" or ""; "unconfigured": no storage folder
    bool ready;
    const char* thrown;
    const char* line;
};

TEST_F(ActionStateEvaluatorTest, EachDownloadStatusWithItsLine) {
    OptionsManager::The().SetMirrorDownloadUrl(Stringy("http://mirror.example/"));
    const DownloadRow rows[] = {
        {"ready", "ready", true, nullptr, "ActionLogMessage: (action 31 ) JobReady - ok to start"},
        {"failed", "failed", false, "DownloadJobFailed",
         "ActionLogMessage: (action 31 ) JobFailed - cancel and fail action"},
        {"unconfigured", "unconfigured", false, "DownloadConfigurationError",
         "ActionLogMessage: (action 31 ) ConfigurationError - failing action"},
        {"startable without files", "", true, nullptr,
         "ActionLogMessage: (action 31 ) Empty download list, starting anyway"},
        {"waiting for a retry", "retry", false, nullptr, "JobWaitingForRetry - add to pending list eta + 10"},
    };
    for (const DownloadRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(m_events);
        std::filesystem::remove_all(m_dir / "downloads");
        const std::string job = row.job;
        ClientDownloadManager::The().SetStoragePath(
            job == "unconfigured" ? FileLocation() : FileLocation((m_dir / "downloads").c_str()));
        if (job == "ready" || job == "failed" || job == "retry") std::filesystem::create_directories(JobFolder());
        if (job == "ready") testsupport::WriteWholeFile(JobFolder() + "/0", "1");
        if (job == "failed") testsupport::WriteWholeFile(JobFolder() + "/failed", "");
        if (job == "retry") {
            unsigned char record[JobRetryState::cRecordSize];
            JobRetryState::Encode(JobRetryState::cFormatWord, 1, JobRetryState::NowMinutes(), record);
            testsupport::WriteWholeFile(JobFolder() + "/retry",
                                        std::string(reinterpret_cast<const char*>(record), sizeof record));
        }
        Load({With(Standard(), "Action-Requires-Downloads", "1")});
        ActionData data;
        data.m_stateCode = 7;
        data.m_stateSet = 1;
        TestConstraint constraint;
        if (row.thrown) {
            try {
                Evaluate(data, constraint);
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), row.thrown);
            }
            // The state from before is back and the action left the list.
            EXPECT_EQ(data.m_stateCode, 7);
            EXPECT_EQ(data.m_stateSet, 1);
            EXPECT_FALSE(Pending());
        } else {
            EXPECT_EQ(Evaluate(data, constraint), row.ready);
        }
        EXPECT_NE(Events().find(row.line), std::string::npos) << Events();
        if (job == "retry") {
            EXPECT_EQ(data.m_stateCode, C(Code::AwaitingDownloads));
            EXPECT_EQ(constraint.Kind(), K(Code::AwaitingDownloads));
            EXPECT_TRUE(constraint.CompareStatus());
            EXPECT_EQ(constraint.StoredStatus(), static_cast<uint32_t>(DownloadManager::JobWaitingForRetry));
            EXPECT_TRUE(Pending());
        }
    }
}

TEST_F(ActionStateEvaluatorTest, AShellScriptThatNeedsDownloadsIsNotReadAsAnActionScript) {
    OptionsManager::The().SetMirrorDownloadUrl(Stringy("http://mirror.example/"));
    Fields fields = With(With(Standard(), "Content-Type", "application/x-Sh"), "Action-Requires-Downloads", "1");
    // Braces in a shell script are no relevance to substitute.
    Load({ItemSpec(fields, "#!/bin/sh\necho \"${HOME}\" {\n")});
    ActionData data;
    data.m_parameters.Reset(new ActionParameterTable);
    TestConstraint constraint;
    EXPECT_TRUE(Evaluate(data, constraint));
    EXPECT_FALSE(data.m_stateSet);
    EXPECT_NE(Events().find("ActionLogMessage: (action 31 ) Empty download list, starting anyway"), std::string::npos)
        << Events();
}

TEST_F(ActionStateEvaluatorTest, ARelayWithoutTheFilesHoldsANonDistributedAction) {
    OptionsManager::The().SetMirrorDownloadUrl(Stringy("http://mirror.example/"));
    gRelayHasDownloads = false;
    Load({With(Standard(), "Action-Requires-Downloads", "1")});
    ActionData data;
    TestConstraint constraint;
    ActionManager::The().RemoveFromDownloadPendingList(cId);
    EXPECT_FALSE(ActionStateEvaluator(ActionManager::The())
                     .EvaluateActionState(m_index, Item(), nullptr, data, true, false, &constraint, false));
    EXPECT_EQ(data.m_stateCode, C(Code::AwaitingDownloads));
    EXPECT_EQ(constraint.Kind(), K(Code::AwaitingDownloads));
    EXPECT_FALSE(constraint.CompareStatus());
    EXPECT_EQ(gRelayQuestions, 1);
    // Listed again by the relay question: the next one waits its turn.
    EXPECT_TRUE(Pending());
}

TEST_F(ActionStateEvaluatorTest, HighPriorityOnlyMatchesUrgentItems) {
    Load({});
    EXPECT_TRUE(ActionStateEvaluator::MatchesPriority(Item(), false));
    EXPECT_FALSE(ActionStateEvaluator::MatchesPriority(Item(), true));
}

}  // namespace
