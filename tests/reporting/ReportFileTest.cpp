// The report's property-results operations: block headers, stored files
// copied whole, report sequence numbers stamped from two results files,
// the differences a report of changes carries, and the purge of revised
// questions from stored results.
#include <gtest/gtest.h>

#include <string>

#include "evaluation/analyses/AnalysisPropertyList.h"
#include "foundation/streams/StringReceiver.h"
#include "formats/url/URL.h"
#include "evaluation/analyses/ReportFile.h"
#include "sites/Site.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

class ReportFileTest : public ::testing::Test {
protected:
    // Starts the receiver once for the whole test. Reports built directly on it add blocks without
    // a file header, so m_text can be compared from its first byte.
    ReportFileTest() { m_out.Start(); }

    // A list keyed by the given ids (global: result ids).
    static AnalysisPropertyList List(std::initializer_list<uint64_t> ids) {
        // The last two flags are false for each id, so no property in these lists keeps
        // statistics. Tests that need that build their own list.
        AnalysisPropertyList list(true);
        for (uint64_t id : ids) list.AddAnalysisProperty(id, "http://a/s", 500, 1, false, false);
        return list;
    }
    std::string File(const std::string& name, const std::string& text) {
        // Using the same name twice replaces the earlier content, so tests pick a new name when
        // both versions must exist.
        const std::string path = m_dir / name;
        testsupport::WriteWholeFile(path, text);
        return path;
    }

    // m_dir has to precede the storage override that takes its path, and m_text the receiver that
    // writes into it.
    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    std::string m_text;
    StringReceiver m_out{m_text};
};

TEST_F(ReportFileTest, BlockHeaders) {
    Site site("Content", URL(ConstData("http://relay.example/con%74ent")), SiteType(), "");
    // Both trailing zeros disappear from the expected "3,0,7", while the inner zero is kept.
    const uint32_t parts[] = {3, 0, 7, 0, 0};
    site.SetVersionInfo(12, ConstManyVersionRef(parts, parts + 5));
    ReportFile report(m_out, 1, 2, true);
    // The flag picks the sub type: false gives RetrievedProperties, true gives ActionResults.
    report.AddQuestionResultsHeader(&site, false);
    report.AddQuestionResultsHeader(&site, true);
    report.AddActivatedAnalysisResultsHeader(&site, 1234);
    // A null site is accepted and writes an empty name, version 0 and an empty URL, with no
    // "ManySiteVersion" line. Id 0 again yields the RetrievedProperties sub type in place of a
    // context.
    report.AddActivatedAnalysisResultsHeader(nullptr, 0);
    const std::string head =
        "===\r\nSiteName: Content\r\nSiteVersion: 12\r\nManySiteVersion: 3,0,7\r\nSiteURL: "
        "http://relay.example/content\r\nSiteType: Questions\r\n";
    EXPECT_EQ(m_text, head + "SiteSubType: RetrievedProperties\r\n\r\n" + head +
                          "SiteSubType: ActionResults\r\n\r\n" + head + "KestleContext: 1234\r\n\r\n" +
                          "===\r\nSiteName: \r\nSiteVersion: 0\r\nSiteURL: \r\nSiteType: Questions\r\n"
                          "SiteSubType: RetrievedProperties\r\n\r\n");
}

TEST_F(ReportFileTest, AddFileCopiesWholeAndRefusesAZeroFirstByte) {
    ReportFile report(m_out, 0, 1, true);
    const std::string big(3000, 'x');
    report.AddFile(FileLocation(File("a", big).c_str()));
    // An empty file is valid input: it adds nothing and does not throw, although it has no first
    // byte to look at.
    report.AddFile(FileLocation(File("empty", "").c_str()));
    EXPECT_EQ(m_text, big);
    EXPECT_THROW(report.AddFile(FileLocation(File("zero", std::string(1, '\0') + "1: a\r\n").c_str())),
                 BadReportComponent);
    // The text is still only the 3000 bytes of the first file, so the zero byte is detected before
    // any output.
    EXPECT_EQ(m_text, big);
}

TEST_F(ReportFileTest, SequenceNumbersStampChangedProperties) {
    // Compared with the new results below, 2 has another value, 3 lacks its third line, 4 is
    // absent, 5 exists only here, and 1, 6 and 7 are equal.
    const std::string last = File("last", "1: a\r\n2: b\r\n3m: \r\n3m: x\r\n5: e\r\n6i: timed(integer)\r\n6: 5\r\n7: same\r\n");
    const std::string fresh = File("new", "1: a\r\n2: B\r\n3m: \r\n3m: x\r\n3m: y\r\n4: new\r\n6i: timed(integer)\r\n6: 5\r\n7: same\r\n");
    AnalysisPropertyList list = List({1, 2, 3, 4, 5, 6, 7});
    // Gives all seven properties the old number 3, so that a stamp of 9, the end of the report's
    // range, can be told from an untouched entry.
    list.SetReportSequence(3);
    ReportFile report(m_out, 3, 9, true);
    report.UpdatePropertyReportSequenceNumbers(list, FileLocation(fresh.c_str()), FileLocation(last.c_str()));
    const struct {
        uint64_t id;
        uint32_t sequence;
    } rows[] = {{1, 3}, {2, 9}, {3, 9}, {4, 9}, {5, 3}, {6, 3}, {7, 3}};
    // Properties 2, 3 and 4 move to 9. Property 3 shows that all lines of a multiple result are
    // compared, since its first two are equal. Property 5 has vanished from the new results and
    // keeps 3, so a result that disappears is not stamped.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(list.GetReportSequence(row.id), row.sequence);
    }
    // The "6i: timed(integer)" line marks property 6 as a timed value, even though its result did
    // not change and its number stayed at 3.
    EXPECT_TRUE(list.IsTimedValue(6));
    EXPECT_FALSE(list.IsTimedValue(4));

    // No last-reported results: everything is stamped. No new results: nothing.
    AnalysisPropertyList all = List({1, 2});
    report.UpdatePropertyReportSequenceNumbers(all, FileLocation(fresh.c_str()), FileLocation((m_dir / "none").c_str()));
    EXPECT_EQ(all.GetReportSequence(1), 9u);
    AnalysisPropertyList none = List({1, 2});
    report.UpdatePropertyReportSequenceNumbers(none, FileLocation((m_dir / "none").c_str()), FileLocation(last.c_str()));
    // 0 is the number a property has before it is first stamped, so without new results the list
    // is left untouched.
    EXPECT_EQ(none.GetReportSequence(1), 0u);
}

TEST_F(ReportFileTest, DifferencesCarryStampedLinesAndStatisticsMarkers) {
    const std::string fresh = File("new", "1: a\r\n2m: \r\n2m: x\r\n2m: y\r\n3: c\r\n4i: timed(integer)\r\n4: 5\r\n0: never\r\n");
    AnalysisPropertyList list(true);
    // Statistics are kept for each id except 1, which is what makes 2, 3 and 4 candidates for a
    // "u" marker.
    for (uint64_t id : {1, 2, 3, 4}) list.AddAnalysisProperty(id, "http://a/s", 500, 1, id != 1, false);
    // The report covers 5 to 9. Property 1 with number 8 falls inside and is sent, while the
    // others, at 2, are older than the range and count as unchanged.
    list.SetReportSequence(1, 8);
    list.SetReportSequence(2, 2);
    list.SetReportSequence(3, 2);
    list.SetReportSequence(4, 2);
    list.SetSawTimedValue(4);
    {
        ReportFile report(m_out, 5, 9, true);
        // The three "2m" lines collapse into the single marker "2u: ".
        report.AddQuestionResultsDifferences(FileLocation(fresh.c_str()), list);
        // 1 changed; 2 and 3 keep statistics, unchanged: one marker each;
        // 4 delivers timed values: none; id 0 never gets one.
        EXPECT_EQ(m_text, "1: a\r\n2u: \r\n3u: \r\n");
    }
    m_text.clear();
    // With the last argument false the markers are left out, so the same input gives only the
    // changed line.
    ReportFile older(m_out, 5, 9, false);
    older.AddQuestionResultsDifferences(FileLocation(fresh.c_str()), list);
    // Results that do not exist add nothing and raise no error.
    older.AddQuestionResultsDifferences(FileLocation((m_dir / "none").c_str()), list);
    EXPECT_EQ(m_text, "1: a\r\n");
}

TEST_F(ReportFileTest, PurgeRevisedQuestionResults) {
    const std::string stored = "1: a\r\n2m: \r\n2m: b\r\n3: c\r\n";
    const std::string results = File("results", stored);
    // Names the work file for the rewrite. It lies in the same directory as the results and must
    // be gone after a successful purge.
    const FileLocation temporary((m_dir / "results.tmp").c_str());
    const std::string inUse = File("inuse", "q1: one\r\nq2: two\r\nq3: three\r\n");
    // Only questions both lists hold count; 2 was revised.
    const std::string fresh = File("new", "q1: one\r\nq2: two!\r\nq4: four\r\n");
    // The arguments are the new questions, those in use, the stored results and the work file. q1
    // is equal in both lists, q2 went from "two" to "two!", and q3 and q4 each occur in one list
    // only. So just the results with id 2 go, both "2m" lines of them, and "3: c" stays.
    ReportFile::PurgeRevisedQuestionResults(FileLocation(fresh.c_str()), FileLocation(inUse.c_str()),
                                            FileLocation(results.c_str()), temporary);
    EXPECT_EQ(testsupport::ReadWholeFile(results), "1: a\r\n3: c\r\n");
    EXPECT_FALSE(testsupport::PathExists(temporary.FullPathName()));

    // A revised question without results rewrites the file all the same; no
    // revision leaves it alone.
    testsupport::WriteWholeFile(results, stored);
    // The id comes from the number in the question's name, not from its place in the list: q9 is
    // the first line here, yet the result with id 1 survives.
    ReportFile::PurgeRevisedQuestionResults(FileLocation(File("new2", "q9: x\r\n").c_str()),
                                            FileLocation(File("inuse2", "q9: y\r\n").c_str()),
                                            FileLocation(results.c_str()), temporary);
    EXPECT_EQ(testsupport::ReadWholeFile(results), stored);

    // Failures leave the results as they were.
    EXPECT_THROW(ReportFile::PurgeRevisedQuestionResults(FileLocation((m_dir / "missing").c_str()),
                                                         FileLocation(inUse.c_str()), FileLocation(results.c_str()),
                                                         temporary),
                 QuestionResultsPurgeFailed);
    // The second line has no id. Question 2 is still revised in the lists used here, so the purge
    // has to read the results, and the bad line makes it fail before the file is replaced.
    testsupport::WriteWholeFile(results, "1: a\r\nno id\r\n");
    EXPECT_THROW(ReportFile::PurgeRevisedQuestionResults(FileLocation(fresh.c_str()), FileLocation(inUse.c_str()),
                                                         FileLocation(results.c_str()), temporary),
                 QuestionResultsPurgeFailed);
    EXPECT_EQ(testsupport::ReadWholeFile(results), "1: a\r\nno id\r\n");
    // No stored results: nothing to do.
    ReportFile::PurgeRevisedQuestionResults(FileLocation(fresh.c_str()), FileLocation(inUse.c_str()),
                                            FileLocation((m_dir / "none").c_str()), temporary);
}

}  // namespace
