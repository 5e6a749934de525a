// Which items' relevance a report carries, over content files merged into
// the content index as the agent merges them: the item kinds read from the
// MIME structure, the rules for action, content and custom sites, the
// "question" files, servers with and without analysis activations, the
// refresh rules, and the stored states of files missing from the index
// ("=" and "!"). Then what is left when a site or an action goes: the
// unsubscribe fragments "__0.usd" to "__9.usd" (items marked not relevant
// through the UI link's hook, which flags them for notification, so they
// go as "-" lines; "Deleted - " logged for each), and the stored action
// results of deleted actions.
#include "reporting/reports/ReportManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actions/items/ActionStateFlags.h"
#include "evaluation/EvaluationHooks.h"
#include "evaluation/analyses/ReportFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "foundation/streams/StringReceiver.h"
#include "reporting/ReportingHooks.h"
#include "reporting/reports/DetermineKestleType.h"
#include "runtime/ClientConfigurationFixture.h"
#include "runtime/storage/StoragePath.h"
#include "support/AnalysisContent.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "uilink/UIConnect.h"

namespace {

using testsupport::ContentFile;

std::string Plain(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) + "\r\nContent-Type: text/plain\r\n\r\nfixlet\r\n";
}
std::string Action(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) +
           "\r\nContent-Type: multipart/related; boundary=R\r\n\r\n--R\r\n"
           "Content-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}
std::string OldAnalysis(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) +
           "\r\nContent-Type: application/x-tavrel-itclient-analysis\r\n\r\nq1: true\r\n";
}
// A group leader (id) with one sub-action (id + 1).
std::string Group(uint64_t id) {
    return "X-Kestle-Id: " + std::to_string(id) +
           "\r\nContent-Type: multipart/digest; boundary=G\r\nX-Action-Component-Type: Group Header\r\n\r\n--G\r\n" +
           Action(id + 1) + "\r\n--G--\r\n";
}

bool Compatible() { return true; }
bool NotCompatible() { return false; }

class ReportSelectionTest : public ::testing::Test {
protected:
    ReportSelectionTest() {
        m_evaluation.Hooks().LocationRelevant = &UIConnect::LocationRelevant;
        m_reporting.Hooks().IsActivationsCompatible = &NotCompatible;
        m_actions = &m_content.AddFile(m_content.actionSite, "actions.zkm",
                                       ContentFile({Plain(9), Action(5), OldAnalysis(6),
                                                    testsupport::NewActivation(7, 8, testsupport::cActionSiteURL),
                                                    testsupport::AnalysisItem(8, {{"1", "", "true"}}), Group(60)}));
        m_questions = &m_content.AddFile(m_content.actionSite, "QUESTIONS-main.zkm", ContentFile({Plain(20)}));
        m_plain = &m_content.AddFile(m_content.contentSite, "content.zkm",
                                     ContentFile({Plain(30), Plain(31), Plain(32), Action(33)}));
        m_customFile = &m_content.AddFile(m_custom, "custom.zkm", ContentFile({Plain(40), Plain(41)}));
    }

    AdviceList& Index() { return m_content.Index(); }
    uint32_t At(uint64_t id) {
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() == id) return i;
        ADD_FAILURE() << "no item " << id;
        return 0;
    }
    MessageLocation& Item(uint64_t id) { return Index().Record(At(id)); }
    void Notify(uint64_t id, bool on) { Index().SetUserNotify(At(id), on); }
    void Relevant(uint64_t id, bool on) { Item(id).SetRelevant(on, At(id), LogMessage::cEvaluated); }
    bool Report(uint64_t id, bool refresh = false, uint32_t rangeStart = 0) {
        return ReportManager::The().ReportThisKestle(refresh, Item(id), rangeStart);
    }
    uint16_t Kind(uint64_t id) {
        NotationReference notation(Item(id));
        return notation->ActionState().flagWord & ActionStateFlags::cKindMask;
    }
    void ForgetKind(uint64_t id) {
        NotationReference notation(Item(id));
        notation.Set()->ActionState().flagWord &= static_cast<uint16_t>(~ActionStateFlags::cKindMask);
    }
    // Writes every changed notation to its file.
    void FlushNotations() {
        for (const Site* site : {&m_content.actionSite, &m_content.contentSite, &m_custom})
            NotationCache::TheNotationCache().FlushDirty(*site);
    }

    testsupport::TempDir m_configDir;
    testconfig::ClientFileOverride m_config{m_configDir / "client.ini",
                                            testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::AnalysisContent m_content;
    HookOverride<EvaluationHooks> m_evaluation;
    HookOverride<ReportingHooks> m_reporting;
    Site m_custom{"CustomSite_lab", URL(ConstData("http://relay.example/custom")),
                  SiteType(true, 0, nullptr, "lab"), ""};
    MessageFile* m_actions = nullptr;
    MessageFile* m_questions = nullptr;
    MessageFile* m_plain = nullptr;
    MessageFile* m_customFile = nullptr;
};

TEST_F(ReportSelectionTest, KindsFromTheMessageStructure) {
    const struct {
        uint64_t id;
        uint16_t kind;
    } rows[] = {
        {9, ActionStateFlags::cKindOther},
        {5, ActionStateFlags::cKindAction},
        {6, ActionStateFlags::cKindAnalysis},
        {7, ActionStateFlags::cKindNewStyleAnalysis},
        {8, ActionStateFlags::cKindAnalysisTemplate},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        ForgetKind(row.id);
        Item(row.id).PatchFlags(Item(row.id).Flags() & ~Notation::cAnalysis);
        NotationReference notation(Item(row.id));
        DetermineKestleType(Item(row.id), notation);
        EXPECT_EQ(notation->ActionState().flagWord & ActionStateFlags::cKindMask, row.kind);
        // A new-style analysis is marked as an analysis, too.
        EXPECT_EQ(Item(row.id).Has(Notation::cAnalysis), row.kind == ActionStateFlags::cKindNewStyleAnalysis);
    }
}

TEST_F(ReportSelectionTest, ChangedItemsBySiteAndKind) {
    const struct {
        uint64_t id;
        bool older;       // server without activations
        bool activations;  // server with them
    } rows[] = {
        {9, true, true},     // an action site's other item
        {5, false, false},   // an action: through its action results
        {6, false, false},   // an old-style analysis: through its results
        {7, true, false},    // a new-style analysis
        {8, false, true},    // an analysis template
        {60, false, false},  // a multi-action group
        {20, false, false},  // a "question" file's item, letter case ignored
        {30, true, true},    // any content-site item
        {33, true, true},    // an action in a content site is a plain item there
        {40, true, true},    // a custom site is no action site
    };
    for (bool unclassified : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::to_string(row.id) + (unclassified ? " classified now" : ""));
            if (unclassified) ForgetKind(row.id);
            Notify(row.id, true);
            m_reporting.Hooks().IsActivationsCompatible = &NotCompatible;
            EXPECT_EQ(Report(row.id), row.older);
            m_reporting.Hooks().IsActivationsCompatible = &Compatible;
            EXPECT_EQ(Report(row.id), row.activations);
            // Only an action site's items that the rules reach are classified.
            EXPECT_EQ(Kind(row.id) != 0, !unclassified || (row.id >= 5 && row.id <= 9));
            // Unchanged since the last report: never in a report of changes.
            Notify(row.id, false);
            EXPECT_FALSE(Report(row.id));
        }
    }
}

TEST_F(ReportSelectionTest, RefreshRules) {
    // Never found false and not relevant: not in a refresh.
    EXPECT_FALSE(Report(30, true, 0));
    Notify(30, true);
    EXPECT_FALSE(Report(30, true, 0));
    Relevant(30, true);
    EXPECT_TRUE(Report(30, true, 0));
    // Relevant, reported in report 4, unchanged since: in a refresh from 4
    // on, not from 5 on (unless changed).
    Notify(30, false);
    {
        NotationReference notation(Item(30));
        notation.Set()->SetReportSequence(4);
    }
    EXPECT_TRUE(Report(30, true, 4));
    EXPECT_FALSE(Report(30, true, 5));
    Notify(30, true);
    EXPECT_TRUE(Report(30, true, 5));
    // Found false once: in a refresh although not relevant.
    Relevant(30, false);
    EXPECT_TRUE(Report(30, true, 0));
}

TEST_F(ReportSelectionTest, ProblematicFilesReportStoredStates) {
    Relevant(30, true);
    Relevant(31, true);
    Relevant(31, false);  // found false: "!"
    // 32 never evaluated: not reported. 33 relevant.
    Relevant(33, true);
    Relevant(40, true);
    Relevant(9, true);
    Relevant(7, true);
    Relevant(8, true);
    Relevant(5, true);
    Relevant(60, true);
    Relevant(61, true);
    FlushNotations();
    std::string text;
    StringReceiver out(text);
    out.Start();
    ReportFile report(out, 1, 9, true);
    const Site* header = nullptr;
    const std::string action =
        "===\r\nSiteName: ActionSite\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/actionsite\r\n"
        "SiteType: Kestle\r\n\r\n";
    const std::string content =
        "===\r\nSiteName: Content\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/content\r\nSiteType: Kestle\r\n\r\n";
    const std::string custom =
        "===\r\nSiteName: CustomSite_lab\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/custom\r\n"
        "SiteType: Kestle\r\n\r\n";

    // Files in the index and unchanged: nothing.
    ReportManager::The().AddProblematicFiles(&m_content.contentSite, &header, report);
    EXPECT_EQ(text, "");

    m_plain->SetFileMissing(true);
    m_customFile->SetFileMissing(true);
    m_actions->SetFileMissing(true);
    m_questions->SetFileMissing(true);
    ReportManager::The().AddProblematicFiles(&m_content.contentSite, &header, report);
    EXPECT_EQ(text, content + "=30\r\n!31\r\n=33\r\n");
    // The same header site again: no second header.
    text.clear();
    ReportManager::The().AddProblematicFiles(&m_content.contentSite, &header, report);
    EXPECT_EQ(text, "=30\r\n!31\r\n=33\r\n");
    // A custom site's items under its own header.
    text.clear();
    ReportManager::The().AddProblematicFiles(&m_custom, &header, report);
    EXPECT_EQ(text, custom + "=40\r\n");
    // The action site: its other items, new-style analyses to any server,
    // templates only to one with activations; no actions; the group's
    // leader but not its sub-action; the question file's item (20, never
    // evaluated) not.
    for (bool activations : {false, true}) {
        SCOPED_TRACE(activations);
        m_reporting.Hooks().IsActivationsCompatible = activations ? &Compatible : &NotCompatible;
        text.clear();
        header = nullptr;
        ReportManager::The().AddProblematicFiles(&m_content.actionSite, &header, report);
        EXPECT_EQ(text, action + "=9\r\n=7\r\n" + (activations ? "=8\r\n" : "") + "=60\r\n");
        EXPECT_EQ(header, &m_content.actionSite);
    }
    // Side-lined files are passed over.
    m_plain->SetSideLined(true);
    text.clear();
    header = nullptr;
    ReportManager::The().AddProblematicFiles(&m_content.contentSite, &header, report);
    EXPECT_EQ(text, "");
    m_plain->SetSideLined(false);
}

class UnsubscribeTest : public ReportSelectionTest {
protected:
    std::string m_events = m_configDir / "events.txt";
    testsupport::EMsgOverride m_emsg{4294967295u, m_events};
    std::string Local() const { return m_content.actionSite.LocalDirectory().FullPathName(); }
    std::string Fragment(int digit) const { return Local() + "/__" + std::to_string(digit) + ".usd"; }
    const std::string cContentHeader =
        "===\r\nSiteName: Content\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/content\r\nSiteType: Kestle\r\n\r\n";
};

TEST_F(UnsubscribeTest, ContentSiteFragment) {
    testsupport::WriteWholeFile(std::string(m_content.actionSite.SiteDirectory().FullPathName()) +
                                    "/ActionSiteEpoch.txt",
                                "epoch\r\n");
    // 30 and 33 relevant and reported; 31 found false and reported; 32
    // never evaluated.
    Relevant(30, true);
    Relevant(31, true);
    Relevant(31, false);
    Relevant(33, true);
    for (uint64_t id : {30, 31, 32, 33}) Notify(id, false);
    const std::string deleted = StoragePath::GetSiteDeletedStoreLocation(m_content.contentSite.Name()).FullPathName();
    testsupport::WriteWholeFile(deleted, "!77\r\n");
    testsupport::WriteWholeFile(Fragment(0), "older");
    testsupport::WriteWholeFile(Fragment(1), "older");

    ReportManager::The().UnsubscribeSite(&m_content.contentSite);
    // Marking them not relevant runs the UI link's hook, which flags them
    // for notification: "-" lines.
    EXPECT_EQ(testsupport::ReadWholeFile(Fragment(2)), cContentHeader + "!77\r\n-30\r\n!31\r\n-33\r\n");
    EXPECT_FALSE(Item(30).Has(Notation::cRelevant));
    EXPECT_FALSE(testsupport::PathExists(deleted));
    EXPECT_FALSE(testsupport::PathExists(std::string(StoragePath::GetDataLocation().FullPathName()) + "/__report"));
    // Without the agent's item describer the item lines go to the event
    // messages.
    const std::string events = testsupport::ReadWholeFile(m_events);
    int deletions = 0;
    for (size_t at = 0; (at = events.find("Deleted - ", at)) != std::string::npos; ++at) ++deletions;
    EXPECT_EQ(deletions, 2) << events;
    EXPECT_EQ(testsupport::ReadWholeFile(Fragment(0)), "older");

    // A custom site goes under the master action site's header.
    Relevant(40, true);
    ReportManager::The().UnsubscribeSite(&m_custom);
    EXPECT_EQ(testsupport::ReadWholeFile(Fragment(3)),
              "===\r\nSiteName: ActionSite\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/actionsite\r\n"
              "SiteType: Kestle\r\n\r\n-40\r\n");

    // Ten waiting: nothing more.
    for (int digit = 4; digit < 10; ++digit) testsupport::WriteWholeFile(Fragment(digit), "older");
    ReportManager::The().UnsubscribeSite(&m_content.contentSite);
    for (int digit = 0; digit < 10; ++digit) EXPECT_TRUE(testsupport::PathExists(Fragment(digit)));
    EXPECT_FALSE(testsupport::PathExists(Local() + "/__10.usd"));
    ReportManager::The().UnsubscribeSite(nullptr);
}

TEST_F(UnsubscribeTest, MissingEpochLeavesNoFragment) {
    Relevant(30, true);
    ReportManager::The().UnsubscribeSite(&m_content.contentSite);
    // The site report writes no file header: the epoch file is not needed.
    EXPECT_TRUE(testsupport::PathExists(Fragment(0)));
}

TEST_F(UnsubscribeTest, DeletedActionsLoseTheirStoredResults) {
    for (const char* name : {"__5.qtp", "__5.qid", "__6.qid", "__55.qid"})
        testsupport::WriteWholeFile(Local() + "/" + name, "1: x\r\n");
    ReportManager::The().NotifyDeletionAction(5, m_content.actionSite);
    EXPECT_FALSE(testsupport::PathExists(Local() + "/__5.qtp"));
    EXPECT_FALSE(testsupport::PathExists(Local() + "/__5.qid"));
    EXPECT_TRUE(testsupport::PathExists(Local() + "/__55.qid"));
    // Nothing there: nothing happens.
    ReportManager::The().NotifyDeletionAction(99, m_content.actionSite);

    // An operator site being removed: its completed actions' results go and
    // its fragment is written under its own header.
    Site operatorSite("opsite3", URL(ConstData("http://relay.example/op3")), SiteType(true, 3, "op", nullptr), "");
    m_content.AddFile(operatorSite, "op.zkm", ContentFile({Action(6), Plain(70)}));
    Relevant(70, true);
    ReportManager::The().NotifyDeletionSite(operatorSite);
    EXPECT_FALSE(testsupport::PathExists(Local() + "/__6.qid"));
    EXPECT_EQ(testsupport::ReadWholeFile(Fragment(0)),
              "===\r\nSiteName: opsite3\r\nSiteVersion: 0\r\nSiteURL: http://relay.example/op3\r\nSiteType: "
              "Kestle\r\n\r\n-70\r\n");
    ReportManager::The().ClearDeletions();
}

}  // namespace
