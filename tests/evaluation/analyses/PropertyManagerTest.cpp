// The property manager over a scratch agent: activations and question items
// found in the content index, properties evaluated by the built engine into
// results files and report blocks, schedules that copy results which are not
// due, the promotion of accepted results, saved schedules across a restart,
// and the revised-question purge.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "evaluation/analyses/AnalysisProcessor.h"
#include "evaluation/analyses/PropertyManager.h"
#include "foundation/streams/LineMaker.h"
#include "foundation/streams/StringReceiver.h"
#include "evaluation/analyses/ReportFile.h"
#include "reporting/reports/ReportManager.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileSystemCalls.h"
#include "support/AnalysisContent.h"
#include "support/TestSupport.h"
#include "evaluation/AgentEvaluationHooks.h"

namespace {

using testsupport::cActionSiteURL;
using testsupport::cContentSiteURL;

// Instants are counted in microseconds; an hour is the period of the scheduled properties in the
// content below.
constexpr int64_t cSecond = 1000000;
constexpr int64_t cHour = 3600 * cSecond;

// The tests follow the manager's cycle: PrepareToEvaluateProperties scans the content and decides
// whether something is due, EvaluateProperties writes temporary results and report blocks, and
// UpdateReported makes those results the final ones. Leaving out the last step means that the next
// report is compared with the older final results.
class PropertyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two long values lie on either side of the limit for one answer: 1024 characters are
        // reported whole, 1025 give an error line with "..." in place of the value.
        m_world.engine.SetWorld({{"color", "blue"},
                                 {"long", std::string(1025, 'L')},
                                 {"exact", std::string(1024, 'E')},
                                 {"shape", "round"}});
    }

    // The analysis of the content site, its old-form references and its
    // activation, and a question item of the master action site.
    void StandardContent() {
        // Kept so that a test can rewrite the analysis file later. Properties 1 and 8 have a
        // period of an hour, and 8 also keeps statistics; the others have no period. Between them
        // they cover single and plural values, the length limit, escaped characters, an expression
        // that does not parse and one that fails while it runs.
        m_analyses = &m_world.AddFile(
            m_world.contentSite, "analyses.zkm",
            testsupport::ContentFile({testsupport::AnalysisItem(500, {{"1", "1:00:00", "world \"color\""},
                                                                      {"2", "", "(1;2)"},
                                                                      {"3", "", "world \"long\""},
                                                                      {"4", "", "world \"exact\""},
                                                                      {"5", "", "\"a%7fb%25\""},
                                                                      {"6", "", "1 +"},
                                                                      {"7", "", "(true; throw \"ArgumentDoesNotExist\")"},
                                                                      {"8", "1:00:00", "world \"shape\"", true}})}));
        // The old form names single properties and gives each a result id for the global list; the
        // new form activates analysis 500 as a whole and gives it a list of its own. No analysis
        // 555 is added, so 7009 is a reference without a definition.
        m_world.AddFile(m_world.actionSite, "activations.zkm",
                        testsupport::ContentFile(
                            {testsupport::OldActivation(900, {{500, cContentSiteURL, 1, 7001, ""},
                                                              {500, cContentSiteURL, 2, 7002, ""},
                                                              {555, cContentSiteURL, 1, 7009, ""}}),
                             testsupport::NewActivation(901, 500, cContentSiteURL)}));
        // A question item belongs to the global list under its own id, 42, and is not given any
        // flag below.
        m_world.AddFile(m_world.actionSite, "Questions.ZKM",
                        testsupport::ContentFile({testsupport::QuestionItem(42, "world \"color\"")}));
        // An activation counts when it is flagged both relevant and an analysis; the analysis it
        // names must be relevant itself.
        m_world.Flag(900, Notation::cRelevant | Notation::cAnalysis);
        m_world.Flag(901, Notation::cRelevant | Notation::cAnalysis);
        m_world.Flag(500, Notation::cRelevant);
    }

    // One report's text: the manager's blocks written to a string.
    std::string Report(PropertyManager& manager, bool ignoreSchedules, uint32_t rangeStart, uint32_t rangeEnd,
                       bool versionFlag = true) {
        // The manager writes its results files as a side effect; the string holds only the blocks
        // meant for the report. The same range goes to the ReportFile and to the manager.
        std::string text;
        StringReceiver out(text);
        out.Start();
        ReportFile report(out, rangeStart, rangeEnd, versionFlag);
        manager.EvaluateProperties(ignoreSchedules, report, rangeStart, rangeEnd);
        return text;
    }

    std::string Global(const char* name) {
        return std::string(StoragePath::GetGlobalLocation().FullPathName()) + "/" + name;
    }
    // The suffix is fixed, so this serves analysis 500 only; tests with other analyses build their
    // own path.
    std::string Local(const char* name) {
        return std::string(m_world.contentSite.LocalDirectory().FullPathName()) + "/" + name + "_500";
    }

    // The action site and the forced column update come from the real
    // action and report managers.
    testsupport::AgentEvaluationHooks m_hooks;
    // Declared after the hooks, so it is built once they are in place and destroyed before they
    // are.
    testsupport::AnalysisContent m_world;
    // Null until StandardContent has run.
    MessageFile* m_analyses = nullptr;
    // A multiple of nothing in particular: periods are counted from the base time, so only the
    // distance from it matters.
    const Instant m_base{Instant(1700000000LL * cSecond)};
};


// In key order, with the question among the references. The letter after the key tells the kind of
// line: i a type, m a line of a plural answer, e an error; a plain key is a single value. Property
// 7009 gets an error line, so that the reference is still answered.
const std::string cGlobalResults =
    "42i: string\r\n42: blue\r\n"
    "7001i: string\r\n7001: blue\r\n"
    "7002m: \r\n7002i: integer\r\n7002m: 1\r\n7002m: 2\r\n"
    "7009e: Property not found.\r\n";

// Here the keys are property ids. For 7 the failure comes after the plural was opened and its type
// written, so the error is a line within it, "7me". The line "8f" marks the first report of a
// property that keeps statistics.
const std::string cAnalysisResults =
    "1i: string\r\n1: blue\r\n"
    "2m: \r\n2i: integer\r\n2m: 1\r\n2m: 2\r\n"
    "3i: string\r\n3e: ...\r\n"
    "4i: string\r\n4: " + std::string(1024, 'E') + "\r\n"
    "5i: string\r\n5: a%7fb%25\r\n"
    "6e: This expression could not be parsed.\r\n"
    "7m: \r\n7i: boolean\r\n7me: Singular expression refers to nonexistent object.\r\n"
    "8i: string\r\n8: round\r\n8f: \r\n";

TEST_F(PropertyManagerTest, EveryListIsEvaluatedIntoItsResultsAndItsReportBlock) {
    StandardContent();
    PropertyManager manager(m_base);
    // True because no property has been reported yet, whatever its period.
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true));
    ASSERT_EQ(manager.Templates().size(), 1u);
    EXPECT_EQ(manager.Templates()[0].analysisId, 500u);
    // A range that starts at 0 asks for a full report, so both lists go in.
    const std::string report = Report(manager, false, 0, 5);
    // Evaluation writes only the temporary files; the final ones do not exist until the report is
    // accepted.
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__resultmp")), cGlobalResults);
    EXPECT_EQ(testsupport::ReadWholeFile(Local("__resultmp")), cAnalysisResults);
    EXPECT_EQ(report,
              "===\r\nSiteName: ActionSite\r\nSiteVersion: 0\r\nSiteURL: " + std::string(cActionSiteURL) +
                  "\r\nSiteType: Questions\r\nSiteSubType: RetrievedProperties\r\n\r\n" + cGlobalResults +
                  "===\r\nSiteName: Content\r\nSiteVersion: 0\r\nSiteURL: " + cContentSiteURL +
                  "\r\nSiteType: Questions\r\nKestleContext: 500\r\n\r\n" + cAnalysisResults);
    EXPECT_TRUE(manager.ReplaceColumns());
    // Every property changed against no final results: stamped with the range end.
    EXPECT_EQ(manager.GlobalList().GetReportSequence(7001), 5u);
    EXPECT_FALSE(testsupport::PathExists(Global("__results")));

    // Accepting the report moves each temporary file to its final name and saves the schedule of
    // each list beside it.
    manager.UpdateReported();
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__results")), cGlobalResults);
    EXPECT_EQ(testsupport::ReadWholeFile(Local("__results")), cAnalysisResults);
    EXPECT_FALSE(testsupport::PathExists(Global("__resultmp")));
    EXPECT_FALSE(testsupport::PathExists(Local("__resultmp")));
    EXPECT_TRUE(testsupport::PathExists(Global("__PropertyList")));
    EXPECT_TRUE(testsupport::PathExists(Local("__PropertyList")));
}

// With false, new-form activations are not detected, so there are no templates, and the answers
// lose their "i" lines. The old-form references and the question are still evaluated.
TEST_F(PropertyManagerTest, WithoutActivationsCompatibilityNoTypeLinesAndNoNewForm) {
    StandardContent();
    PropertyManager manager(m_base);
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(m_base, false));
    EXPECT_TRUE(manager.Templates().empty());
    Report(manager, false, 0, 5);
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__resultmp")),
              "42: blue\r\n7001: blue\r\n7002m: \r\n7002m: 1\r\n7002m: 2\r\n7009e: Property not found.\r\n");
}

TEST_F(PropertyManagerTest, PropertiesNotDueAreCopiedFromTheLastReport) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true);
    Report(manager, false, 0, 5);
    // Needed before the copying can be seen: it records the report times and puts the final
    // results in place to copy from.
    manager.UpdateReported();

    // Every value changes, so an old value in the next results can only have been copied and a new
    // one only evaluated.
    m_world.engine.SetWorld({{"color", "green"}, {"long", "l"}, {"exact", "e"}, {"shape", "square"}});
    // Without this, an evaluation could answer with a value kept from the earlier world and look
    // like a copy.
    RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    // Same hour: nothing is due (reported properties without a period are
    // not due either), yet a report evaluates those again and copies the
    // hourly ones.
    EXPECT_FALSE(manager.PrepareToEvaluateProperties(m_base + TimeInterval(2 * cSecond), true));
    Report(manager, false, 0, 6);
    const std::string global = testsupport::ReadWholeFile(Global("__resultmp"));
    // Both ask for the same color. The question has no period and is evaluated to green; 7001
    // takes its hourly period from the definition in analysis 500 and keeps blue.
    EXPECT_EQ(global.substr(0, global.find("7002")), "42i: string\r\n42: green\r\n7001i: string\r\n7001: blue\r\n");
    const std::string analysis = testsupport::ReadWholeFile(Local("__resultmp"));
    EXPECT_EQ(analysis.substr(0, analysis.find("2m")), "1i: string\r\n1: blue\r\n");
    // The copy takes all lines of the key, the statistics marker included, not just the value.
    EXPECT_NE(analysis.find("8i: string\r\n8: round\r\n8f: \r\n"), std::string::npos) << analysis;
    EXPECT_NE(analysis.find("4i: string\r\n4: e\r\n"), std::string::npos);
    // The mixed results become final, so later copies would come from them.
    manager.UpdateReported();

    // Ignoring schedules evaluates everything.
    Report(manager, true, 0, 7);
    EXPECT_NE(testsupport::ReadWholeFile(Global("__resultmp")).find("7001: green"), std::string::npos);
    // The next hour: due again.
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(m_base + TimeInterval(cHour + cSecond), true));
    // The last accepted report was in period 0 and the evaluation time is now one hour and one
    // second past the base, period 1, so the hourly properties are evaluated once more.
    Report(manager, false, 0, 8);
    const std::string later = testsupport::ReadWholeFile(Local("__resultmp"));
    EXPECT_EQ(later.substr(0, later.find("2m")), "1i: string\r\n1: green\r\n");
    EXPECT_NE(later.find("8: square\r\n"), std::string::npos);
    EXPECT_EQ(later.find("8f: "), std::string::npos) << "reported before: no statistics start marker";
}

TEST_F(PropertyManagerTest, ANotDuePropertyIsEvaluatedWhenTheFinalResultsAreGone) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true);
    Report(manager, false, 0, 5);
    manager.UpdateReported();
    // The schedule still says that the hourly properties were reported in this period; only the
    // file they would be copied from is missing.
    std::remove(Global("__results").c_str());
    // The other names are gone from this world as well, which changes other answers, but only 7001
    // is checked.
    m_world.engine.SetWorld({{"color", "green"}});
    RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    manager.PrepareToEvaluateProperties(m_base + TimeInterval(2 * cSecond), true);
    Report(manager, false, 0, 6);
    // Nothing to copy from: the hourly reference is evaluated, not left out.
    EXPECT_NE(testsupport::ReadWholeFile(Global("__resultmp")).find("7001i: string\r\n7001: green\r\n"),
              std::string::npos);
}

// A range starting at 0 takes every list; with start and end equal, a list goes in only for what
// changed or for its statistics. Schedules are ignored in the later reports, so the choice rests
// on the results and not on what was due.
TEST_F(PropertyManagerTest, ReportRangesDecideWhichListsGoIn) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true);
    Report(manager, false, 0, 5);
    manager.UpdateReported();
    // An ordinary report (start = end): the statistics marker of property 8
    // is gone now that it was reported, so its list changed and goes in
    // with the changed property's lines; the unchanged global list stays out.
    const std::string first = Report(manager, true, 6, 6);
    EXPECT_EQ(first.find("SiteName: ActionSite"), std::string::npos) << first;
    EXPECT_NE(first.find("KestleContext: 500\r\n\r\n8i: string\r\n8: round\r\n"), std::string::npos) << first;
    manager.UpdateReported();
    // Nothing changed: the list keeps statistics, so it goes in with one
    // marker line for its unchanged statistical property.
    const std::string ordinary = Report(manager, true, 7, 7);
    EXPECT_EQ(ordinary.find("SiteName: ActionSite"), std::string::npos) << ordinary;
    // The "u" line tells the receiver that property 8 was looked at and had the same value, which
    // statistics need to count.
    EXPECT_NE(ordinary.find("KestleContext: 500\r\n\r\n8u: \r\n"), std::string::npos) << ordinary;
    EXPECT_EQ(Report(manager, true, 7, 7, false).find("8u: "), std::string::npos) << "a 1.3 report has no markers";
    // A changed property goes in alone, stamped with the range end.
    m_world.engine.SetWorld({{"color", "green"}, {"long", std::string(1025, 'L')},
                             {"exact", std::string(1024, 'E')}, {"shape", "round"}});
    RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    // Only 42 and 7001 depend on the color. The "===" right after 7001's line shows that the
    // unchanged 7002 and 7009 were left out of the block.
    const std::string changed = Report(manager, true, 8, 8);
    EXPECT_NE(changed.find("RetrievedProperties\r\n\r\n42i: string\r\n42: green\r\n7001i: string\r\n7001: green\r\n==="),
              std::string::npos)
        << changed;
    // The sequence is the range end of the report in which the result last changed: 8 for the
    // question, still 5 for 7002, which has not changed since the first report.
    EXPECT_EQ(manager.GlobalList().GetReportSequence(42), 8u);
    EXPECT_EQ(manager.GlobalList().GetReportSequence(7002), 5u);
}

// With no content an ordinary report is empty, but a full one still has the header of the global
// list with no lines under it, so the receiver learns that the list is empty.
TEST_F(PropertyManagerTest, NoAnalysisContent) {
    PropertyManager manager(m_base);
    EXPECT_FALSE(manager.PrepareToEvaluateProperties(m_base, true));
    EXPECT_EQ(Report(manager, false, 3, 3), "");
    EXPECT_EQ(Report(manager, false, 0, 3),
              "===\r\nSiteName: ActionSite\r\nSiteVersion: 0\r\nSiteURL: " + std::string(cActionSiteURL) +
                  "\r\nSiteType: Questions\r\nSiteSubType: RetrievedProperties\r\n\r\n");
}

TEST_F(PropertyManagerTest, AcceptedResultsAreRenamedOverTheFinalFile) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true);
    Report(manager, false, 0, 5);
    manager.UpdateReported();
    m_world.engine.SetWorld({{"color", "green"}});
    RawInspectorEvaluator::Clear_Inspector_Caches(nullptr);
    // Leaves new temporary results waiting beside the older final ones, so that the failing move
    // below has something to lose.
    Report(manager, true, 0, 6);

    // The replaced calls are lambdas without captures, so what they share with the test has static
    // storage. Both variables are assigned again below because a static is initialized only once
    // per process.
    static std::string finalPath;
    static int finalUnlinks;
    finalPath = Global("__results");
    finalUnlinks = 0;
    FileSystemCallsOverride calls;
    // Counts attempts to delete the final file and still carries out each call.
    calls.Calls().Unlink = [](const char* path) {
        if (finalPath == path) ++finalUnlinks;
        return FileSystemCalls::Real().Unlink(path);
    };
    // Fails only the move onto the final file; other renames go through, so the failure hits
    // exactly the step under test.
    calls.Calls().Rename = [](const char* from, const char* to) {
        if (finalPath == to) {
            errno = EIO;
            return -1;
        }
        return FileSystemCalls::Real().Rename(from, to);
    };
    EXPECT_ANY_THROW(manager.UpdateReported());
    // Deleting the old file ahead of the move would leave nothing to compare with or copy from
    // when the move fails. Renaming replaces it in one step.
    EXPECT_EQ(finalUnlinks, 0);
    // The move failed: the results last reported are still there, whole.
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__results")), cGlobalResults);
}

// Content, paths and times stay the same throughout, so the only reason to scan again is the
// changed flag. If the scan were skipped, the lists would keep the templates of the other setting
// or stay empty.
TEST_F(PropertyManagerTest, AChangedCompatibilityFlagRebuildsTheLists) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base, true);
    EXPECT_EQ(manager.Templates().size(), 1u);
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(m_base, false));
    EXPECT_TRUE(manager.Templates().empty()) << "detection is off";
    // The four are question 42 and references 7001, 7002 and 7009, which do not depend on the
    // flag.
    EXPECT_EQ(manager.GlobalList().Properties().size(), 4u) << "not left empty until the content changes";
    EXPECT_TRUE(manager.PrepareToEvaluateProperties(m_base, true));
    EXPECT_EQ(manager.Templates().size(), 1u);
    EXPECT_EQ(manager.GlobalList().Properties().size(), 4u);
}

TEST_F(PropertyManagerTest, ScanFollowsTheIndex) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base, true);
    // The global list in key order; the question item needs no relevance.
    std::vector<uint64_t> keys;
    // Collected in the order of the list, since results files are written in that order and the
    // copy of old answers expects ascending keys.
    for (const AnalysisProperty& property : manager.GlobalList().Properties()) keys.push_back(property.m_resultId);
    EXPECT_EQ(keys, (std::vector<uint64_t>{42, 7001, 7002, 7009}));
    EXPECT_TRUE(manager.GlobalList().Properties()[0].m_questionProperty);
    // The activations are no longer relevant: their properties go, the question stays.
    m_world.Flag(900, Notation::cRelevant, false);
    m_world.Flag(901, Notation::cRelevant, false);
    // The flags changed but no file did, and the scan must still notice it.
    manager.PrepareToEvaluateProperties(m_base, true);
    ASSERT_EQ(manager.GlobalList().Properties().size(), 1u);
    EXPECT_EQ(manager.GlobalList().Properties()[0].m_resultId, 42u);
    EXPECT_TRUE(manager.Templates().empty());
    // An activated analysis that is not relevant is not registered.
    m_world.Flag(901, Notation::cRelevant);
    m_world.Flag(500, Notation::cRelevant, false);
    // The activation alone is not enough: analysis 500 is still in the index, but as it is not
    // relevant no list is made for it.
    manager.PrepareToEvaluateProperties(m_base, true);
    EXPECT_TRUE(manager.Templates().empty());
}

TEST_F(PropertyManagerTest, SavedSchedulesContinueAfterARestart) {
    StandardContent();
    {
        // The inner block ends this manager, so the next one can know the schedule only from the
        // saved files.
        PropertyManager manager(m_base);
        manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true);
        Report(manager, false, 0, 5);
        manager.UpdateReported();
    }
    // Begins with a base time 17 seconds later, so that taking over the saved one can be seen.
    PropertyManager restarted(m_base + TimeInterval(17 * cSecond));
    restarted.PrepareToEvaluateProperties(m_base + TimeInterval(2 * cSecond), true);
    // If the new base time were kept, the period borders would move with each restart and hourly
    // properties would be reported at odd times.
    EXPECT_EQ(restarted.BaseTime(), m_base) << "the saved base time";
    const AnalysisProperty& hourly = restarted.Templates()[0].list.Properties()[0];
    EXPECT_EQ(hourly.m_propertyId, 1u);
    EXPECT_FALSE(hourly.NeverReported());
    // The report at one second past the base was stamped with the start of period 0. Two seconds
    // past the base is period 0 as well, so nothing is due.
    EXPECT_FALSE(hourly.TimeToEvaluate(restarted.EvaluationTime(), restarted.BaseTime()));
    EXPECT_EQ(restarted.GlobalList().GetReportSequence(7001), 5u);

    // The analysis file was parsed again with another time: due at once.
    PropertyManager again(m_base);
    // The same bytes with another recorded time: what counts is the time of the definition and not
    // whether its text differs. The flag is set once more because the file is parsed anew.
    m_world.RewriteFile(*m_analyses, testsupport::ReadWholeFile(m_analyses->Location().FullPathName()), 60);
    m_world.Flag(500, Notation::cRelevant);
    again.PrepareToEvaluateProperties(m_base + TimeInterval(2 * cSecond), true);
    // The definition time no longer equals the one in the saved list, so the saved report time is
    // dropped and the property counts as not yet reported.
    EXPECT_TRUE(again.Templates()[0].list.Properties()[0].NeverReported());
}

// The dump appears at detail 200 and not at 199. Global entries are listed with their answer id,
// those of an analysis without one.
TEST_F(PropertyManagerTest, ListDumpAtLogDetail200) {
    StandardContent();
    const std::string events = m_world.dir / "events";
    {
        // The block ends the override before the log file is read.
        testsupport::EMsgOverride emsg(200, events);
        PropertyManager manager(m_base);
        manager.PrepareToEvaluateProperties(m_base, true);
    }
    const std::string text = testsupport::ReadWholeFile(events);
    EXPECT_NE(text.find("HaveAnswerIDs"), std::string::npos);
    EXPECT_NE(text.find(std::string(cContentSiteURL) + " : KestleID:500 PropertyID:1 :AnswerID=7001"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Do Not HaveAnswerIDs"), std::string::npos);
    EXPECT_NE(text.find("Content : KestleID:500 PropertyID:8"), std::string::npos);
    {
        testsupport::EMsgOverride emsg(199, events + "2");
        PropertyManager manager(m_base);
        manager.PrepareToEvaluateProperties(m_base, true);
    }
    EXPECT_EQ(testsupport::ReadWholeFile(events + "2").find("HaveAnswerIDs"), std::string::npos);
}

// Compares the gathered question list with the one in use and removes the stored answers of
// questions whose text changed, as those answers belong to the old text.
TEST_F(PropertyManagerTest, RevisedQuestionsArePurgedFromTheStoredResults) {
    PropertyManager manager(m_base);
    const std::string gathered = std::string(m_world.actionSite.GatherDirectory().FullPathName()) + "/columns_qid";
    const std::string inUse = std::string(m_world.actionSite.SiteDirectory().FullPathName()) + "/columns_qid";
    const std::string stored = "42: blue\r\n43m: \r\n43m: 1\r\n44: x\r\n";
    testsupport::WriteWholeFile(Global("__results"), stored);
    testsupport::WriteWholeFile(inUse, "q42: world \"color\"\r\nq43: (1;2)\r\nq44: 1\r\n");
    // Clears what may be pending from before, so that the flag checked below can only come from
    // the purge.
    ReportManager::The().ClearForceColumnUpdate();
    manager.PurgeRevisedQuestionResults();
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__results")), stored) << "nothing gathered";
    testsupport::WriteWholeFile(gathered, testsupport::ReadWholeFile(inUse));
    manager.PurgeRevisedQuestionResults();
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__results")), stored) << "the same list";
    EXPECT_FALSE(ReportManager::The().ForceColumnUpdatePending());
    // Question 42 is unchanged, 43 has a new text, 44 is gone and 45 is new.
    testsupport::WriteWholeFile(gathered, "q42: world \"color\"\r\nq43: (1;2;3)\r\nq45: 2\r\n");
    manager.PurgeRevisedQuestionResults();
    // Both lines of 43 go, since a plural answer spans several lines. 44 keeps its answer: a
    // question missing from the new list is not a revised one.
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__results")), "42: blue\r\n44: x\r\n");
    EXPECT_TRUE(ReportManager::The().ForceColumnUpdatePending());
    EXPECT_FALSE(testsupport::PathExists(Global("__resultmp")));
}

// Each property meets a different failure in a single report, and each failure must cost only its
// own lines; 7002 lies between them and is answered as usual.
TEST_F(PropertyManagerTest, FailuresBecomeErrorLinesOfTheirProperty) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base + TimeInterval(cSecond), true);
    Report(manager, false, 0, 5);
    manager.UpdateReported();
    // A reference with a definition whose site is not registered.
    AnalysisPropertyList& global = manager.GlobalList();
    // Added straight to the list, with the definition flag set by hand, because a scan would not
    // produce it. For the same reason no PrepareToEvaluateProperties follows before the report.
    global.AddAnalysisProperty(7100, "http://relay.example/gone", 500, 1, false, false);
    global.Properties().back().m_hasDefinition = true;
    // The new entry was reached with back() and must be put in order afterwards, as results are
    // written in list order.
    global.Sort();
    // The question item is no longer a complete leaf of the index.
    m_world.Flag(42, Notation::cLeaf, false);

    static std::string finalPath;
    finalPath = Global("__results");
    FileSystemCallsOverride calls;
    // Reading the final results is refused while every other file opens. That hits 7001, which is
    // not due and has to be copied; the 13 in its error line is the EACCES set here.
    calls.Calls().Open = [](const char* path, int flags, mode_t mode) {
        if (finalPath == path) {
            errno = EACCES;
            return -1;
        }
        return FileSystemCalls::Real().Open(path, flags, mode);
    };
    Report(manager, false, 0, 6);
    EXPECT_EQ(testsupport::ReadWholeFile(Global("__resultmp")),
              "42e: Kestle not found error evaluating property.\r\n"
              "7001e: FilePermissionError error while copying property (13).\r\n"
              "7002m: \r\n7002i: integer\r\n7002m: 1\r\n7002m: 2\r\n"
              "7009e: Property not found.\r\n"
              "7100e: Site not found error evaluating property.\r\n");
}

TEST_F(PropertyManagerTest, UnchangedContentIsNotScannedAgain) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base, true);
    // A property only a rescan would drop.
    manager.GlobalList().AddAnalysisProperty(9999, cContentSiteURL, 500, 1, false, false);
    // Same flag and unchanged content, so the lists are kept as they are, the extra entry
    // included.
    manager.PrepareToEvaluateProperties(m_base, true);
    EXPECT_TRUE(manager.GlobalList().ExistsProperty(9999, false)) << "same paths and times: no rescan";
    // The activations' file changed (another recorded time): rescanned.
    MessageFile* activations = &m_world.Item(900)->File();
    // The same text is written back, so nothing but the recorded time can trigger the new scan.
    m_world.RewriteFile(*activations, testsupport::ReadWholeFile(activations->Location().FullPathName()), 60);
    // The parsed items are new and have to be flagged again, or the activations would be missing
    // for lack of relevance and 7001 with them.
    m_world.Flag(900, Notation::cRelevant | Notation::cAnalysis);
    m_world.Flag(901, Notation::cRelevant | Notation::cAnalysis);
    manager.PrepareToEvaluateProperties(m_base, true);
    EXPECT_FALSE(manager.GlobalList().ExistsProperty(9999, false));
    EXPECT_TRUE(manager.GlobalList().ExistsProperty(7001, false));
}

// The scan's walk meets an item it cannot read ahead of the others: a
// question item whose period is not in the interval language. It loses
// only its own property; the question and the activations behind it are
// read, and the next scan reads them all again.
TEST_F(PropertyManagerTest, AnUnreadableItemLosesOnlyItself) {
    StandardContent();
    // Item 41 has "soon" where a period belongs. Question 43 stands behind it in the same file, so
    // it would be lost if the scan gave up on the file and not on the item.
    m_world.AddFile(m_world.actionSite, "Questions2.zkm",
                    testsupport::ContentFile({testsupport::AnalysisItem(41, {{"1", "soon", "world \"color\""}}),
                                              testsupport::QuestionItem(43, "world \"shape\"")}));
    // The item did enter the index, so the failure below is the scan's reading of it and not a
    // file that did not parse.
    ASSERT_NE(m_world.Item(41), nullptr);
    PropertyManager manager(m_base);
    EXPECT_NO_THROW(manager.PrepareToEvaluateProperties(m_base, true));
    std::vector<uint64_t> keys;
    for (const AnalysisProperty& property : manager.GlobalList().Properties())
        if (property.m_hasDefinition) keys.push_back(property.m_resultId);
    // 41 is missing because it could not be read, and 7009 because it has no definition; the loop
    // keeps defined properties only.
    EXPECT_EQ(keys, (std::vector<uint64_t>{42, 43, 7001, 7002}));
    ASSERT_EQ(manager.Templates().size(), 1u);
    EXPECT_EQ(manager.Templates()[0].analysisId, 500u);
    // A property only a rescan would drop: the unread item has the next scan rescan.
    manager.GlobalList().AddAnalysisProperty(9999, cContentSiteURL, 500, 1, false, false);
    EXPECT_NO_THROW(manager.PrepareToEvaluateProperties(m_base, true));
    EXPECT_FALSE(manager.GlobalList().ExistsProperty(9999, false));
    EXPECT_EQ(manager.Templates().size(), 1u);
}

// The child ends with 3 only when the report text is empty and neither temporary file exists;
// partial output gives 4, and a crash another status. Using _Exit skips destructors, so the child
// does not clear away the directories the parent still uses.
TEST_F(PropertyManagerTest, AStopRequestPromotesNothingPartial) {
    StandardContent();
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base, true);
    // The stop request stays set for the rest of a process: in a child.
    EXPECT_EXIT(
        {
            ControlManager::The().SetStopRequest(1);
            const std::string report = Report(manager, false, 0, 5);
            const bool clean = report.empty() && !testsupport::PathExists(Global("__resultmp")) &&
                               !testsupport::PathExists(Local("__resultmp"));
            std::_Exit(clean ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(PropertyManagerTest, TimedValuesAreMarkedOnTheirProperty) {
    // Two properties with the same number, one of them wrapped in a timed value, so the mark can
    // only come from the type and not from the value.
    m_world.AddFile(m_world.contentSite, "timed.zkm",
                    testsupport::ContentFile({testsupport::AnalysisItem(600, {{"1", "", "timed 5"}, {"2", "", "5"}})}));
    m_world.AddFile(m_world.actionSite, "activations.zkm",
                    testsupport::ContentFile({testsupport::NewActivation(901, 600, cContentSiteURL)}));
    m_world.Flag(901, Notation::cRelevant | Notation::cAnalysis);
    m_world.Flag(600, Notation::cRelevant);
    PropertyManager manager(m_base);
    manager.PrepareToEvaluateProperties(m_base, true);
    ASSERT_EQ(manager.Templates().size(), 1u);
    Report(manager, false, 0, 5);
    const std::string results = testsupport::ReadWholeFile(
        std::string(m_world.contentSite.LocalDirectory().FullPathName()) + "/__resultmp_600");
    // The type line names the wrapper and the value line does not: the answer is a plain 5.
    EXPECT_EQ(results.substr(0, results.find("2i")), "1i: timed(integer)\r\n1: 5\r\n") << results;
    const AnalysisPropertyList& list = manager.Templates()[0].list;
    // The evaluation leaves the mark on the entry in the manager's list, looked up by key, which
    // for an analysis list is the property id.
    EXPECT_TRUE(list.IsTimedValue(1));
    EXPECT_FALSE(list.IsTimedValue(2));
}

// An action's status analysis: ".qtp" is written only when it differs from ".qid".
TEST_F(PropertyManagerTest, StatusAnalysisResultsAreWrittenOnlyWhenTheyDiffer) {
    const std::string local = m_world.actionSite.LocalDirectory().FullPathName();
    // The ".qid" file holds the results taken as known, the ".qtp" file those of the latest run;
    // 77 is the action id given to the processor.
    const std::string qid = local + "/__77.qid", qtp = local + "/__77.qtp";
    // Uses a new processor for each run, so nothing but the two files carries over. The result
    // tells whether the answers differ from ".qid" and were therefore written.
    auto run = [&](const std::string& questions) {
        AnalysisProcessor processor(77, &m_world.actionSite, &m_world.engine);
        LineMaker lines(processor.GetLineReceiver());
        lines.Start(0);
        lines.Receive(ConstData(questions));
        lines.ReceiveEnd();
        return processor.SaveDifferentResults();
    };
    // The last question has no line break; ReceiveEnd completes it.
    const std::string text = "q1: world \"color\"\nq2: (1;2)\nq3: world \"long\"";
    // These answers have no type lines, and the 1025-character value is cut to the same "..."
    // error as in a report.
    const std::string answers = "1: blue\r\n2m: \r\n2m: 1\r\n2m: 2\r\n3e: ...\r\n";
    EXPECT_FALSE(run("")) << "no results and no .qid";
    EXPECT_FALSE(testsupport::PathExists(qtp));
    EXPECT_TRUE(run(text));
    EXPECT_EQ(testsupport::ReadWholeFile(qtp), answers);
    // Stands for accepting the results: the temporary file becomes the one that later runs are
    // compared with, and no ".qtp" is left.
    std::rename(qtp.c_str(), qid.c_str());
    EXPECT_FALSE(run(text)) << "the same results";
    EXPECT_FALSE(testsupport::PathExists(qtp));
    // Compared with the three answers still in ".qid", one answer to another question differs, and
    // ".qtp" is created again.
    EXPECT_TRUE(run("q1: world \"shape\""));
    EXPECT_EQ(testsupport::ReadWholeFile(qtp), "1: round\r\n");
    EXPECT_TRUE(run("")) << "no results replace an existing .qid";
    // An empty file is written and not skipped, since a missing ".qtp" would read as "nothing
    // changed".
    EXPECT_EQ(testsupport::ReadWholeFile(qtp), "");
}

}  // namespace
